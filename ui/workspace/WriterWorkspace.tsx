import { memo, useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject, type RefObject } from "react";
import {
  FIT_WIDTH_PREFERENCE,
  SCREENPLAY_LAYOUT_PREFERENCE,
  SCREENPLAY_TYPING_PREFERENCE,
  ScreenplayEditor,
  type HistoryState,
  type ScreenplayEditorHandle,
  type ScreenplayParseState,
} from "../editor";
import { HighlightPartsBar } from "../layout/HighlightPartsBar";
import { ReadView } from "../layout/ReadView";
import { usePreferenceStore } from "../preferences/environment";
import type { CharacterProfile } from "../screenplay/profiles";
import type { LocationDetails } from "../screenplay/locations";
import { useBooleanPreference, useEditorTheme } from "../themes/themeHooks";
import { HelpDialog, type HelpTopic } from "./HelpDialog";
import { buildWorkspaceMenus, type SwitchName } from "./menuModel";
import { SIGN_IN_REQUIRED_REASON, type AppMenuModel, type FilesMenuModel, type WorkspaceMode } from "./menuTypes";
import { usePartSelection } from "./usePartSelection";
import { useSpellCheck } from "./useSpellCheck";
import { WorkspaceToolbar } from "./WorkspaceToolbar";
import { WriterMenuBar } from "./WriterMenuBar";
import "./workspace.css";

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
  onDocumentChange: (text: string, cursor: number) => void;
  editorHandleRef?: MutableRefObject<ScreenplayEditorHandle | null>;
  /** Without a breakdown the workspace offers no Cast mode. */
  breakdown?: ScreenplayParseState["breakdown"];
  previewBodyRef?: RefObject<HTMLDivElement>;
  characterProfiles?: { profiles: readonly CharacterProfile[]; onSave: (profile: CharacterProfile) => void };
  locationDetails?: {
    details: readonly LocationDetails[];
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
  readOnly?: { reason: string };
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
const Help = memo(HelpDialog);
const NO_HISTORY: HistoryState = { canUndo: false, canRedo: false };

/** Line breaks before a position: the 0-based line of the cursor. */
function lineAt(text: string, position: number): number {
  let line = 0;
  const end = Math.min(position, text.length);
  for (let i = text.indexOf("\n"); i !== -1 && i < end; i = text.indexOf("\n", i + 1)) line += 1;
  return line;
}

export function WriterWorkspace(props: WriterWorkspaceProps) {
  const { mode, onModeChange, breakdown, readOnly, files, app, editorHandleRef } = props;
  const store = usePreferenceStore();
  const [theme, setTheme] = useEditorTheme(store);
  const [screenplayTyping, setScreenplayTyping] = useBooleanPreference(SCREENPLAY_TYPING_PREFERENCE, store);
  const [screenplayLayout, setScreenplayLayout] = useBooleanPreference(SCREENPLAY_LAYOUT_PREFERENCE, store);
  const [fitWidth, setFitWidth] = useBooleanPreference(FIT_WIDTH_PREFERENCE, store);
  const spellCheck = useSpellCheck(store);
  const [history, setHistory] = useState<HistoryState>(NO_HISTORY);
  const [helpTopic, setHelpTopic] = useState<HelpTopic | null>(null);
  const ownEditor = useRef<ScreenplayEditorHandle | null>(null);
  const editorRef = editorHandleRef ?? ownEditor;
  const hasBreakdown = breakdown !== undefined;
  const readOnlyReason = readOnly?.reason;

  // A workspace in Cast mode without a breakdown falls back to writing.
  useEffect(() => {
    if (mode === "cast" && !hasBreakdown) onModeChange("write");
  }, [mode, hasBreakdown, onModeChange]);

  const partsWanted = mode === "preview";
  const { parts, selection, toggle, clear } = usePartSelection(props.previewTokens, props.isParsing, partsWanted);

  // Entering Read mode opens the pages at the editor's line.
  const [openAt, setOpenAt] = useState<{ line: number; key: number } | null>(null);
  const lastMode = useRef(mode);
  const textNow = useRef(props.documentValue);
  textNow.current = props.documentValue;
  useEffect(() => {
    if (mode === "preview" && lastMode.current !== "preview") {
      const line = lineAt(textNow.current, editorRef.current?.getCursor() ?? 0);
      setOpenAt((previous) => ({ line, key: (previous?.key ?? 0) + 1 }));
    }
    lastMode.current = mode;
  }, [mode, editorRef]);

  // A click on a printed line goes back to writing at that line.
  const onRunSelect = useCallback(
    ({ line }: { line: number }) => {
      onModeChange("write");
      requestAnimationFrame(() => editorRef.current?.jumpToLine(line + 1, { focus: true }));
    },
    [onModeChange, editorRef],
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

  const closeHelp = useCallback(() => setHelpTopic(null), []);
  const layer = (which: WorkspaceMode) => `writer-pane__layer${mode === which ? " writer-pane__layer--active" : ""}`;

  return (
    <div className={`writer-pane ${props.className ?? ""}`.trim()} data-mode={mode}>
      <WriterMenuBar menus={menus} />
      <Toolbar mode={mode} onModeChange={onModeChange} hasBreakdown={hasBreakdown} outlineReason={webFeatureReason} />
      {mode === "preview" && (
        <div className="writer-pane__parts">
          <HighlightPartsBar parts={parts} selection={selection} onToggle={toggle} onClear={clear} onDownload={props.onExportPdf && exportSelection} />
        </div>
      )}
      <div className="writer-pane__main">
        <div className="writer-pane__stage">
          <div className={`writer-pane__editor-layer ${layer("write")}`} aria-hidden={mode !== "write" || undefined}>
            <Editor
              ref={editorRef}
              value={props.documentValue}
              onChange={props.onDocumentChange}
              onManualSave={readOnly ? undefined : files?.onSave}
              onHistoryChange={setHistory}
              theme={theme}
              proofreadingEnabled={spellCheck.enabled && mode === "write" && !readOnly}
              readOnly={readOnly !== undefined}
              screenplayTypingEnabled={screenplayTyping}
              screenplayLayoutEnabled={screenplayLayout}
              fitWidth={fitWidth}
              onProofreadingStatusChange={spellCheck.onStatusChange}
            />
          </div>
          <div className={`writer-pane__read-layer ${layer("preview")}`} aria-hidden={mode !== "preview" || undefined}>
            <ReadView
              tokens={props.previewTokens}
              active={mode === "preview"}
              isParsing={props.isParsing}
              bodyRef={props.previewBodyRef}
              theme={theme}
              onRunSelect={onRunSelect}
              openAt={openAt}
              highlightParts={selection}
            />
          </div>
        </div>
      </div>
      <Help topic={helpTopic} onClose={closeHelp} />
    </div>
  );
}
