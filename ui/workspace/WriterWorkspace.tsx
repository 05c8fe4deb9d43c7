import {
  memo,
  useCallback,
  useEffect,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
  type MutableRefObject,
  type RefObject,
} from "react";
import { forwardingEditorHandle } from "./editorHandle";
import {
  FIT_WIDTH_PREFERENCE,
  SCREENPLAY_LAYOUT_PREFERENCE,
  SCREENPLAY_TYPING_PREFERENCE,
  ScreenplayEditor,
  type HistoryState,
  type ScreenplayEditorHandle,
  type ScreenplayParseState,
} from "../editor";
import { PartGuard } from "../dialogs/PartGuard";
import { HighlightPartsBar } from "../layout/HighlightPartsBar";
import { isTooLongToLayOut, READ_TOO_LONG_MESSAGE, SPELLING_TOO_LONG_MESSAGE } from "../layout/largeScript";
import { usePreferenceStore } from "../preferences/environment";
import { applyCharacterProfiles, type CharacterProfile } from "../screenplay/profiles";
import type { LocationDetails } from "../screenplay/locations";
import { useBooleanPreference, useEditorTheme } from "../themes/themeHooks";
import type { HelpTopic } from "./HelpDialog";
import { buildWorkspaceMenus, type SwitchName } from "./menuModel";
import { SIGN_IN_REQUIRED_REASON, type AppMenuModel, type FilesMenuModel, type WorkspaceMode } from "./menuTypes";
import {
  CharacterList,
  LocationList,
  SceneList,
  StatusBar,
  useReadingPartSelection,
  useSceneNavigation,
  useSpellCheckSwitch,
} from "./panels";
import { groupScenesByLocation } from "../screenplay/locations";
import { SideListToggles, type SideList } from "./SideListToggles";
import { WorkspaceToolbar } from "./WorkspaceToolbar";
import { WriterMenuBar } from "./WriterMenuBar";
import { NoticeBanner } from "./NoticeBanner";
import { noticeOverlays } from "./noticeRegion";
import { useHeldTyping } from "./useHeldTyping";
import { lazyPart } from "../startup/lazyPart";
import "./workspace.css";
// The read view's style sheet styles the part bar too, which is drawn with Read before the read view's
// code may have loaded: it stays in the page's first style sheet.
import "../layout/readView.css";

type ParseResults = Pick<
  ScreenplayParseState,
  | "previewTokens"
  | "isParsing"
  | "selectedAnchor"
  | "scenes"
  | "activeSceneNo"
  | "cursorSceneNo"
  | "onSceneSelect"
  | "writerStats"
  | "currentElementType"
  | "currentElementKind"
  | "currentLinePreview"
>;

export interface WriterWorkspaceProps extends ParseResults {
  className?: string;
  mode: WorkspaceMode;
  onModeChange: (mode: WorkspaceMode) => void;
  documentValue: string;
  onDocumentChange: (text: string, cursor: number, typedAt?: number) => void;
  /** The text as it is now, where `documentValue` follows the typing a frame later; by default `documentValue`. */
  readText?: () => string;
  editorHandleRef?: MutableRefObject<ScreenplayEditorHandle | null>;
  /** Without a breakdown the workspace offers no Cast mode. */
  breakdown?: ScreenplayParseState["breakdown"];
  previewBodyRef?: RefObject<HTMLDivElement>;
  characterProfiles?: { profiles: CharacterProfile[]; onSave: (profile: CharacterProfile) => void };
  locationDetails?: {
    details: LocationDetails[];
    onSave: (details: LocationDetails) => void;
    canEditProductionNotes: boolean;
    signUpHref: string;
  };
  onImportClick?: (accept: string) => void;
  onDownloadFountain?: () => void;
  onExportPdf?: (options?: { highlightParts?: readonly string[] | null }) => void;
  onExportFdx?: () => void;
  /** Present (its reason optional) where the web edition's features are pointed at rather than offered. */
  versionsCta?: { reason?: string };
  /** The script takes no typing, and why; `waiting`: only for a moment, and what is typed meanwhile is kept. */
  readOnly?: { reason: string; waiting?: boolean };
  /** What is typed while the script waits and not in the editor yet, each time it changes ("": none). */
  onHeldTyping?: (held: string) => void;
  files?: FilesMenuModel;
  app?: AppMenuModel;
}

const DEFAULT_CLASS = "writer-pane--workspace h-full flex-1 min-h-0";

/** The page root's record with the workspace's class by default. */
export function workspacePaneProps(props: WriterWorkspaceProps): WriterWorkspaceProps {
  return { ...props, className: props.className ?? DEFAULT_CLASS };
}

const Editor = memo(ScreenplayEditor);
const Toolbar = memo(WorkspaceToolbar);
// What the first paint does not show loads after it: the help dialog when asked for, the sheets (one
// module for both) behind their modes, the read view (and the screenplay layout it draws) behind Read.
const helpDialog = lazyPart(() => import("./HelpDialog").then((m) => m.HelpDialog), {
  name: "the help dialog",
  neededNow: (props) => props.topic != null,
});
const castSheet = lazyPart(() => import("./sheets").then((m) => m.CastSheet), {
  name: "the cast sheet",
  neededNow: (props) => props.isActive,
});
const locationsSheet = lazyPart(() => import("./sheets").then((m) => m.LocationsSheet), {
  name: "the locations sheet",
  neededNow: () => true,
});
/** The read view's part, exported so that tests can have it loaded before they enter Read. */
export const readView = lazyPart(() => import("../layout/ReadView").then((m) => m.ReadView), {
  name: "the read view",
  neededNow: (props) => props.active,
});
const Help = memo(helpDialog.Part);
// The workspace renders on every keystroke; the views whose properties did not change skip it.
const Status = memo(StatusBar);
const Read = memo(readView.Part);
const Cast = memo(castSheet.Part);
const Places = memo(locationsSheet.Part);
const NO_HISTORY: HistoryState = { canUndo: false, canRedo: false };
const NO_PROFILES: CharacterProfile[] = [];

/** The scene list opens by itself on a window wide enough for it beside the script. */
function opensSceneList(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia("(min-width: 1024px)").matches;
}

export function WriterWorkspace(props: WriterWorkspaceProps) {
  const { mode, onModeChange, breakdown, readOnly, files, app, editorHandleRef } = props;
  const store = usePreferenceStore();
  const [theme, setTheme] = useEditorTheme(store);
  const [screenplayTyping, setScreenplayTyping] = useBooleanPreference(SCREENPLAY_TYPING_PREFERENCE, store);
  const [screenplayLayout, setScreenplayLayout] = useBooleanPreference(SCREENPLAY_LAYOUT_PREFERENCE, store);
  const [fitWidth, setFitWidth] = useBooleanPreference(FIT_WIDTH_PREFERENCE, store);
  const spellCheck = useSpellCheckSwitch(store);
  const [history, setHistoryState] = useState<HistoryState>(NO_HISTORY);
  // The editor reports its history on every change; the menus follow only when it says something new.
  const setHistory = useCallback(
    (next: HistoryState) =>
      setHistoryState((current) => (current.canUndo === next.canUndo && current.canRedo === next.canRedo ? current : next)),
    [],
  );
  const [helpTopic, setHelpTopic] = useState<HelpTopic | null>(null);
  // The notices float over the editor; it keeps its caret and its end clear of them.
  const [notices] = useState(() => (typeof document === "undefined" ? undefined : noticeOverlays(document)));
  const [sideList, setSideList] = useState<SideList | null>(() => (opensSceneList() ? "scenes" : null));
  const [highlightedCharacter, setHighlightedCharacter] = useState<string | null>(null);
  const [highlightedLocation, setHighlightedLocation] = useState<string | null>(null);
  // The editor itself fills `liveEditor`; the page root's reference gets the workspace's own handle,
  // which forwards to it and answers safely while there is none.
  const liveEditor = useRef<ScreenplayEditorHandle | null>(null);
  const ownBody = useRef<HTMLDivElement>(null);
  const editorRef = liveEditor;
  const previewBodyRef = props.previewBodyRef ?? ownBody;
  const readBody = useRef(previewBodyRef);
  readBody.current = previewBodyRef;
  // A new script starts at its top in the read view too, also when it comes in while Read mode shows.
  const [handle] = useState(() =>
    forwardingEditorHandle(liveEditor, () => {
      const body = readBody.current.current;
      if (body) body.scrollTop = 0;
    }),
  );
  useImperativeHandle(editorHandleRef, () => handle, [handle]);
  const hasBreakdown = breakdown !== undefined;
  const readOnlyReason = readOnly?.reason;
  const { scenes, documentValue } = props;
  const textNow = useRef({ documentValue, read: props.readText });
  textNow.current = { documentValue, read: props.readText };
  const readText = useCallback(() => textNow.current.read?.() ?? textNow.current.documentValue, []);
  const editorArea = useRef<HTMLDivElement>(null);
  const heldTyping = useHeldTyping({
    waiting: readOnly?.waiting ? readOnly.reason : undefined,
    editor: editorRef,
    area: editorArea,
    readText,
    onHeld: props.onHeldTyping,
  });

  // Far past one script, Read and the spelling check say so instead of laying out every page.
  const tooLong = isTooLongToLayOut(documentValue);
  const [spellingNoticeDismissed, setSpellingNoticeDismissed] = useState(false);
  const dismissSpellingNotice = useCallback(() => setSpellingNoticeDismissed(true), []);
  const spellingRefused = tooLong && spellCheck.enabled && mode === "write" && !spellingNoticeDismissed;

  // A workspace in Cast mode without a breakdown falls back to writing.
  useEffect(() => {
    if (mode === "cast" && !hasBreakdown) onModeChange("write");
  }, [mode, hasBreakdown, onModeChange]);

  const { parts, selection, toggle, clear } = useReadingPartSelection(props.previewTokens, props.isParsing);
  const navigation = useSceneNavigation({
    mode,
    setMode: onModeChange,
    selectedAnchor: props.selectedAnchor,
    editorHandleRef: editorRef,
    previewBodyRef,
    readText,
    onSceneSelect: props.onSceneSelect,
  });
  const locationsShown = mode === "locations" || sideList === "locations";
  const locations = useMemo(() => (locationsShown ? groupScenesByLocation(scenes) : null), [locationsShown, scenes]);
  // The character list shows the names and details the writer gave on the cast sheet.
  const profiles = props.characterProfiles?.profiles ?? NO_PROFILES;
  const castList = useMemo(
    () => (sideList === "cast" && breakdown ? applyCharacterProfiles(breakdown, profiles) : null),
    [sideList, breakdown, profiles],
  );
  const selectCharacter = useCallback(
    (name: string) => {
      setHighlightedCharacter(name);
      onModeChange("cast");
    },
    [onModeChange],
  );
  const selectLocation = useCallback(
    (key: string) => {
      setHighlightedLocation(key);
      onModeChange("locations");
    },
    [onModeChange],
  );

  const { onExportPdf } = props;
  const exportSelection = useCallback(() => onExportPdf?.({ highlightParts: selection }), [onExportPdf, selection]);

  const switches = useMemo(
    () => ({ screenplayTyping, screenplayLayout, fitWidth, spellCheck: spellCheck.enabled }),
    [screenplayTyping, screenplayLayout, fitWidth, spellCheck.enabled],
  );
  const setters = useRef({ setScreenplayTyping, setScreenplayLayout, setFitWidth, toggleSpelling: spellCheck.toggle, switches });
  setters.current = { setScreenplayTyping, setScreenplayLayout, setFitWidth, toggleSpelling: spellCheck.toggle, switches };
  const onToggle = useCallback((name: SwitchName) => {
    const s = setters.current;
    if (name === "screenplayTyping") s.setScreenplayTyping(!s.switches.screenplayTyping);
    else if (name === "screenplayLayout") s.setScreenplayLayout(!s.switches.screenplayLayout);
    else if (name === "fitWidth") s.setFitWidth(!s.switches.fitWidth);
    else s.toggleSpelling();
  }, []);
  const onUndo = useCallback(() => editorRef.current?.undo(), [editorRef]);
  const onRedo = useCallback(() => editorRef.current?.redo(), [editorRef]);
  const webFeatureReason = props.versionsCta ? (props.versionsCta.reason ?? SIGN_IN_REQUIRED_REASON) : undefined;
  const { onImportClick, onDownloadFountain, onExportFdx } = props;

  const menus = useMemo(
    () =>
      buildWorkspaceMenus({
        files,
        app,
        onImportClick,
        onDownloadFountain,
        onExportPdf,
        onExportFdx,
        highlightParts: selection,
        webFeatureReason,
        readOnlyReason,
        history,
        onUndo,
        onRedo,
        mode,
        hasBreakdown,
        onModeChange,
        switches,
        onToggle,
        theme,
        onThemeChange: setTheme,
        onHelp: setHelpTopic,
      }),
    [files, app, onImportClick, onDownloadFountain, onExportPdf, onExportFdx, selection, webFeatureReason, readOnlyReason,
      history, onUndo, onRedo, mode, hasBreakdown, onModeChange, switches, onToggle, theme, setTheme],
  );

  // A press of a toolbar button that leaves the writer writing hands the keys back to the text, as a click
  // into it would: left on the button, the next Enter would press it again instead of breaking the line.
  const [editorFocusAsked, setEditorFocusAsked] = useState(0);
  useEffect(() => {
    if (editorFocusAsked > 0) editorRef.current?.focus();
  }, [editorFocusAsked, editorRef]);
  const writing = useRef(mode === "write");
  writing.current = mode === "write";
  const modeFromToolbar = useCallback(
    (next: WorkspaceMode) => {
      onModeChange(next);
      if (next === "write") setEditorFocusAsked((n) => n + 1);
    },
    [onModeChange],
  );
  const openSideList = useCallback((list: SideList | null) => {
    setSideList(list);
    if (writing.current) setEditorFocusAsked((n) => n + 1);
  }, []);

  const closeHelp = useCallback(() => setHelpTopic(null), []);
  // The character list shows only while a breakdown exists. The scene list shows also before the first
  // heading (saying what will be listed there), so that the first heading typed fills it in without
  // moving the editor's text.
  const side = sideList === "cast" && !hasBreakdown ? null : sideList;
  const toggles = useMemo(
    () => <SideListToggles open={sideList} onOpen={openSideList} hasBreakdown={hasBreakdown} />,
    [sideList, hasBreakdown, openSideList],
  );
  const layer = (which: WorkspaceMode) => `writer-pane__layer${mode === which ? " writer-pane__layer--active" : ""}`;

  return (
    <div className={`writer-pane ${props.className ?? ""}`.trim()} data-mode={mode}>
      <PartGuard part="The menu bar">
        <WriterMenuBar menus={menus} />
      </PartGuard>
      <PartGuard part="The toolbar">
        <Toolbar mode={mode} onModeChange={modeFromToolbar} hasBreakdown={hasBreakdown} outlineReason={webFeatureReason} listToggles={toggles} />
      </PartGuard>
      <div className={`writer-pane__main${side !== null ? " writer-pane__main--side-open" : ""}`}>
        {side === "scenes" && (
          <div className="writer-pane__side">
            <PartGuard part="The scene list">
              <SceneList scenes={scenes} activeSceneNo={props.activeSceneNo} onScenePick={navigation.pickScene} readText={readText} />
            </PartGuard>
          </div>
        )}
        {castList && (
          <div className="writer-pane__side">
            <PartGuard part="The character list">
              <CharacterList breakdown={castList} onCharacterSelect={selectCharacter} />
            </PartGuard>
          </div>
        )}
        {side === "locations" && locations && (
          <div className="writer-pane__side">
            <PartGuard part="The location list">
              <LocationList breakdown={locations} onLocationSelect={selectLocation} details={props.locationDetails?.details} />
            </PartGuard>
          </div>
        )}
        <div className="writer-pane__stage">
          <div ref={editorArea} className={`writer-pane__editor-layer ${layer("write")}`} aria-hidden={mode !== "write" || undefined}>
            <NoticeBanner notice={heldTyping.notice} onDismiss={heldTyping.dismiss} />
            {spellingRefused && <NoticeBanner notice={{ kind: "info", message: SPELLING_TOO_LONG_MESSAGE }} onDismiss={dismissSpellingNotice} />}
            <PartGuard part="The editor">
              <Editor
                ref={editorRef}
                value={documentValue}
                onChange={props.onDocumentChange}
                onManualSave={readOnly ? undefined : files?.onSave}
                onHistoryChange={setHistory}
                theme={theme}
                proofreadingEnabled={spellCheck.enabled && mode === "write" && !readOnly && !tooLong}
                readOnly={readOnly !== undefined}
                screenplayTypingEnabled={screenplayTyping}
                screenplayLayoutEnabled={screenplayLayout}
                fitWidth={fitWidth}
                onProofreadingStatusChange={spellCheck.onStatusChange}
                overlays={notices}
              />
            </PartGuard>
          </div>
          {/* The part bar sits in the read layer, so that entering Read mode does not resize the stage
              (which would lay out the editor and every printed page again). */}
          <div className={`writer-pane__read-layer ${layer("preview")}`} aria-hidden={mode !== "preview" || undefined}>
            {mode === "preview" && (
              <div className="writer-pane__parts">
                <HighlightPartsBar parts={parts} selection={selection} onToggle={toggle} onClear={clear} onDownload={props.onExportPdf && exportSelection} />
              </div>
            )}
            {mode === "preview" && tooLong && (
              <NoticeBanner notice={{ kind: "info", message: READ_TOO_LONG_MESSAGE }} onDismiss={() => onModeChange("write")} />
            )}
            <PartGuard part="The read view">
              <Read
                tokens={props.previewTokens}
                active={mode === "preview" && !tooLong}
                isParsing={props.isParsing}
                bodyRef={previewBodyRef}
                theme={theme}
                onRunSelect={navigation.onRunSelect}
                openAt={navigation.readOpenAt}
                highlightParts={selection}
              />
            </PartGuard>
          </div>
          {breakdown && (
            <div className={`writer-pane__cast-layer ${layer("cast")}`} hidden={mode !== "cast"}>
              <PartGuard part="The cast sheet">
                <Cast
                  breakdown={breakdown}
                  highlightedCharacter={highlightedCharacter}
                  isActive={mode === "cast"}
                  profiles={profiles}
                  onProfileSave={props.characterProfiles?.onSave}
                  note={app?.castNote}
                />
              </PartGuard>
            </div>
          )}
          {mode === "locations" && locations && (
            <div className={`writer-pane__locations-layer ${layer("locations")}`}>
              <PartGuard part="The locations sheet">
                <Places
                  breakdown={locations}
                  highlightedLocation={highlightedLocation}
                  onSceneSelect={navigation.pickSceneOnSheet}
                  details={props.locationDetails?.details}
                  onDetailsSave={props.locationDetails?.onSave}
                  canEditProductionNotes={props.locationDetails?.canEditProductionNotes}
                  signUpHref={props.locationDetails?.signUpHref}
                />
              </PartGuard>
            </div>
          )}
        </div>
      </div>
      <PartGuard part="The status bar">
        <Status
          mode={mode}
          writerStats={props.writerStats}
          currentElementType={props.currentElementType}
          currentElementKind={props.currentElementKind}
          currentLinePreview={props.currentLinePreview}
          spellCheckEnabled={spellCheck.enabled}
          proofreadingStatus={spellCheck.status}
          editorHandleRef={editorRef}
        />
      </PartGuard>
      <PartGuard part="The help dialog" onClose={closeHelp}>
        <Help topic={helpTopic} onClose={closeHelp} />
      </PartGuard>
    </div>
  );
}
