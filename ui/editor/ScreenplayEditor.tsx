/**
 * The writing surface: a CodeMirror editor that styles every line by its screenplay element. The view
 * is created once; later property changes reconfigure it, and the owner drives it through the handle.
 */
import { isolateHistory, redo, redoDepth, undo, undoDepth } from "@codemirror/commands";
import { Compartment, EditorState, Transaction, type Text } from "@codemirror/state";
import { EditorView, type ViewUpdate } from "@codemirror/view";
import {
  type CSSProperties,
  forwardRef,
  type ForwardedRef,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import type { BooleanPreference } from "../preferences/preferences";
import { usePreferenceStore } from "../preferences/environment";
import type { EditorThemeId } from "../themes/themeIds";
import { DocumentText, holdsText } from "./documentText";
import { editorExtensions, type EditorCompartments, type EditorSettings } from "./editorExtensions";
import type { OverlaySource } from "./overlayRoom";
import type { NoteAnchor } from "./notes/matchNoteAnchor";
import { anchoredNoteIds, noteAnchorPosition, reanchorNotes } from "./notes/noteAnchorsExtension";
import type { ProofreadingStatus } from "./proofreading/proofreadingStatus";
import { useProofreader } from "./proofreading/useProofreader";
import { outsideReplacement, readOnlyExtension } from "./readOnly";
import { screenplayLayoutExtension } from "./screenplayLayout";
import { screenplayTypingExtension } from "./typing/screenplayTyping";
import "../fonts/courierPrime.css";
import "../themes/themeVariables.css";
import "./ScreenplayEditor.css";

export const FIT_WIDTH_PREFERENCE: BooleanPreference = { key: "quillframe:writer:fit-width", defaultValue: false };
export const SCREENPLAY_LAYOUT_PREFERENCE: BooleanPreference = {
  key: "quillframe:writer:screenplay-layout",
  defaultValue: true,
};

/**
 * How many of the editor's own recent texts are recognised when the owner echoes them back. They are kept
 * as the editor's documents, which share all but their changed lines: kept as strings, each would be a
 * whole copy of a long script.
 */
const RECENT_TEXTS_KEPT = 16;
/**
 * The newest of them are kept as the very strings handed out too: an owner a keystroke or two behind
 * echoes one of those, which is recognised at once instead of by reading a long script through.
 */
const RECENT_STRINGS_KEPT = 2;

export interface HistoryState {
  canUndo: boolean;
  canRedo: boolean;
}

export interface ScreenplayEditorProps {
  value: string;
  /** `typedAt`: when the change was made (Date.now's clock), given for a change of the text. */
  onChange?: (text: string, cursor: number, typedAt?: number) => void;
  onManualSave?: () => void;
  onHistoryChange?: (state: HistoryState) => void;
  theme?: EditorThemeId;
  placeholder?: string;
  ariaLabel?: string;
  screenplayTypingEnabled?: boolean;
  screenplayLayoutEnabled?: boolean;
  fitWidth?: boolean;
  readOnly?: boolean;
  proofreadingEnabled?: boolean;
  onProofreadingStatusChange?: (status: ProofreadingStatus) => void;
  noteAnchors?: readonly NoteAnchor[];
  onNoteSelect?: (noteId: string) => void;
  onNoteResolutionChange?: (noteIds: string[]) => void;
  /** What floats over the editor; read once, when the editor is made. */
  overlays?: OverlaySource;
}

export interface ScreenplayEditorHandle {
  focus(): void;
  getCursor(): number;
  setCursor(pos: number): void;
  jumpToLine(line: number, options?: { focus?: boolean }): void;
  replaceDocument(text: string, cursor?: number, options?: { allowWhileReadOnly?: boolean }): void;
  /** Types `text` at the cursor, as typed keys would (an undoable change); false while the editor is read-only. */
  insertAtCursor(text: string): boolean;
  undo(): void;
  redo(): void;
  getHistoryState(): HistoryState;
  nextProofreadingIssue(): void;
  previousProofreadingIssue(): void;
  jumpToNote(noteId: string): boolean;
}

const NO_NOTES: readonly NoteAnchor[] = [];

const clamp = (value: number, min: number, max: number) => Math.min(Math.max(value, min), max);

/**
 * When the update's first change of the text was made: each transaction carries the time it was made
 * at, before the editor's own work for it, which on a long script takes a good part of a second.
 */
function typedAt(update: ViewUpdate): number | undefined {
  let first: number | undefined;
  for (const tr of update.transactions) {
    const time = tr.docChanged ? tr.annotation(Transaction.time) : undefined;
    if (time !== undefined && (first === undefined || time < first)) first = time;
  }
  return first;
}

function historyStateOf(state: EditorState): HistoryState {
  return { canUndo: undoDepth(state) > 0, canRedo: redoDepth(state) > 0 };
}

export const ScreenplayEditor = forwardRef(function ScreenplayEditor(
  props: ScreenplayEditorProps,
  ref: ForwardedRef<ScreenplayEditorHandle>,
) {
  const {
    value,
    theme,
    screenplayTypingEnabled = true,
    screenplayLayoutEnabled = true,
    fitWidth = false,
    readOnly = false,
    proofreadingEnabled = false,
    noteAnchors = NO_NOTES,
  } = props;
  const hostRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const [created, setCreated] = useState(false);
  const propsRef = useRef(props);
  propsRef.current = props;
  const latestText = useRef(value);
  const recentTexts = useRef<Text[]>([]);
  const recentStrings = useRef<string[]>([]);
  const documentText = useRef(new DocumentText()).current;
  const compartments = useRef<EditorCompartments>({
    typing: new Compartment(),
    layout: new Compartment(),
    readOnly: new Compartment(),
  }).current;

  const preferences = usePreferenceStore();
  const proofreader = useProofreader(preferences);

  const settingsRef = useRef<EditorSettings | null>(null);
  const settings = (): EditorSettings => {
    const p = propsRef.current;
    settingsRef.current ??= {
      screenplayTypingEnabled: true,
      screenplayLayoutEnabled: true,
      readOnly: false,
      placeholder: p.placeholder ?? "Start writing your screenplay...",
      ariaLabel: p.ariaLabel ?? "Screenplay editor",
      onManualSave: () => propsRef.current.onManualSave?.(),
      onUpdate: (update) => handleUpdate(update),
      onNoteSelect: (id) => propsRef.current.onNoteSelect?.(id),
      proofreading: proofreader.extension,
      overlays: p.overlays,
    };
    // The placeholder, the label and the overlays are read once; the switches follow the current properties.
    return {
      ...settingsRef.current,
      screenplayTypingEnabled: p.screenplayTypingEnabled ?? true,
      screenplayLayoutEnabled: p.screenplayLayoutEnabled ?? true,
      readOnly: p.readOnly ?? false,
    };
  };

  const handleUpdate = (update: ViewUpdate) => {
    const replaced = update.transactions.some((tr) => tr.annotation(outsideReplacement));
    if (update.docChanged) {
      latestText.current = documentText.afterChange(update.startState.doc, update.changes, update.state.doc);
      if (!replaced) {
        recentTexts.current.push(update.state.doc);
        if (recentTexts.current.length > RECENT_TEXTS_KEPT) recentTexts.current.shift();
        recentStrings.current.push(latestText.current);
        if (recentStrings.current.length > RECENT_STRINGS_KEPT) recentStrings.current.shift();
      }
    }
    if (update.docChanged || update.selectionSet) {
      propsRef.current.onChange?.(latestText.current, update.state.selection.main.head, update.docChanged ? typedAt(update) : undefined);
    }
    if (update.docChanged) propsRef.current.onHistoryChange?.(historyStateOf(update.state));
    const reanchored = update.transactions.some((tr) => tr.effects.some((effect) => effect.is(reanchorNotes)));
    if (update.docChanged || reanchored) propsRef.current.onNoteResolutionChange?.(anchoredNoteIds(update.state));
  };

  /** Finds every note's line again from the current text. */
  const reanchor = (view: EditorView) => view.dispatch({ effects: reanchorNotes.of(propsRef.current.noteAnchors ?? NO_NOTES) });

  useLayoutEffect(() => {
    const view = new EditorView({
      parent: hostRef.current!,
      state: EditorState.create({ doc: latestText.current, extensions: editorExtensions(compartments, settings()) }),
    });
    viewRef.current = view;
    setCreated(true);
    return () => {
      view.destroy();
      viewRef.current = null;
    };
    // The view is created once; later changes reconfigure it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    viewRef.current?.dispatch({
      effects: compartments.typing.reconfigure(screenplayTypingExtension(screenplayTypingEnabled)),
    });
  }, [compartments, screenplayTypingEnabled]);
  useEffect(() => {
    viewRef.current?.dispatch({
      effects: compartments.layout.reconfigure(screenplayLayoutExtension(screenplayLayoutEnabled)),
    });
  }, [compartments, screenplayLayoutEnabled]);
  useEffect(() => {
    viewRef.current?.dispatch({ effects: compartments.readOnly.reconfigure(readOnlyExtension(readOnly)) });
  }, [compartments, readOnly]);
  // The fitted width changes the editor's font size from outside it, which the editor does not see: it
  // measures again, or its lines' heights, its gutters and its page column keep the old size until the
  // next scroll. The lines grow or shrink around the top one: the caret's line is brought back into view
  // in that measure, so the line being typed stays in sight.
  const fitApplied = useRef(fitWidth);
  useEffect(() => {
    if (fitApplied.current === fitWidth) return;
    fitApplied.current = fitWidth;
    const view = viewRef.current;
    if (!view) return;
    view.requestMeasure();
    view.dispatch({ scrollIntoView: true });
  }, [fitWidth]);
  useEffect(() => {
    proofreader.setStatusListener((status) => propsRef.current.onProofreadingStatusChange?.(status));
    return () => proofreader.setStatusListener(null);
  }, [proofreader]);
  // Effects run after the view is created; strict mode runs them again for the view it creates anew.
  useEffect(() => {
    if (viewRef.current) proofreader.setEnabled(proofreadingEnabled, viewRef.current);
  }, [proofreader, proofreadingEnabled]);
  useEffect(() => {
    if (viewRef.current) reanchor(viewRef.current);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [noteAnchors]);

  // A new value from the owner: ignored when it only echoes the editor's own recent text.
  useEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    if (value === latestText.current) {
      recentTexts.current = [];
      recentStrings.current = [];
      return;
    }
    if (recentStrings.current.includes(value) || recentTexts.current.some((doc) => holdsText(doc, value))) return;
    view.dispatch({
      changes: { from: 0, to: view.state.doc.length, insert: value },
      // Its own undo step, never merged with the typing just before it.
      annotations: [outsideReplacement.of(true), isolateHistory.of("full")],
      effects: reanchorNotes.of(propsRef.current.noteAnchors ?? NO_NOTES),
    });
  }, [value]);

  useImperativeHandle(
    ref,
    (): ScreenplayEditorHandle => ({
      focus: () => viewRef.current?.focus(),
      getCursor: () => viewRef.current?.state.selection.main.head ?? 0,
      setCursor(pos) {
        const view = viewRef.current;
        if (!view) return;
        view.dispatch({ selection: { anchor: clamp(pos, 0, view.state.doc.length) } });
      },
      jumpToLine(line, options) {
        const view = viewRef.current;
        if (!view) return;
        const target = view.state.doc.line(clamp(Math.trunc(line) || 1, 1, view.state.doc.lines));
        view.dispatch({
          selection: { anchor: target.from },
          effects: EditorView.scrollIntoView(target.from, { y: "start" }),
        });
        if (options?.focus !== false) view.focus();
      },
      replaceDocument(text, cursor = 0, options) {
        const view = viewRef.current;
        if (!view) return;
        if (propsRef.current.readOnly && !options?.allowWhileReadOnly) return;
        const anchor = clamp(cursor, 0, text.length);
        view.setState(
          EditorState.create({
            doc: text,
            selection: { anchor },
            extensions: editorExtensions(compartments, settings()),
          }),
        );
        // The scroller is the view's and outlives the state: a new script starts where its cursor is,
        // at its top for the cursor on line 1, never at the place the script before it was scrolled to.
        if (anchor === 0) view.scrollDOM.scrollTop = 0;
        else view.dispatch({ effects: EditorView.scrollIntoView(anchor, { y: "center" }) });
        reanchor(view); // reports the anchored notes
        proofreader.setEnabled(propsRef.current.proofreadingEnabled ?? false, view);
        latestText.current = text;
        recentTexts.current = [view.state.doc];
        recentStrings.current = [text];
        const p = propsRef.current;
        p.onHistoryChange?.(historyStateOf(view.state));
        p.onChange?.(text, anchor);
      },
      insertAtCursor(text) {
        const view = viewRef.current;
        if (!view || propsRef.current.readOnly || view.state.readOnly) return false;
        view.dispatch(view.state.update(view.state.replaceSelection(text), { scrollIntoView: true, userEvent: "input.type" }));
        return true;
      },
      undo() {
        const view = viewRef.current;
        if (!view) return;
        undo(view);
        propsRef.current.onHistoryChange?.(historyStateOf(view.state));
      },
      redo() {
        const view = viewRef.current;
        if (!view) return;
        redo(view);
        propsRef.current.onHistoryChange?.(historyStateOf(view.state));
      },
      getHistoryState: () =>
        viewRef.current ? historyStateOf(viewRef.current.state) : { canUndo: false, canRedo: false },
      nextProofreadingIssue() {
        const view = viewRef.current;
        if (!view) return;
        proofreader.next(view);
        view.focus();
      },
      previousProofreadingIssue() {
        const view = viewRef.current;
        if (!view) return;
        proofreader.previous(view);
        view.focus();
      },
      jumpToNote(noteId) {
        const view = viewRef.current;
        const at = view ? noteAnchorPosition(view.state, noteId) : undefined;
        if (!view || at === undefined) return false;
        view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: "center" }) });
        view.focus();
        return true;
      },
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const shellClass = `writer-cm6-shell writer-fountain-theme${fitWidth ? " writer-cm6-shell--fit" : ""}`;
  const shellStyle = fitWidth ? ({ "--writer-fit-columns": "60" } as CSSProperties) : undefined;
  return (
    <div className={shellClass} data-theme={theme} data-testid="writer-cm6-shell" style={shellStyle}>
      <div className="writer-cm6-host" ref={hostRef} />
      {!created && (
        <pre className="writer-cm6-ssr" aria-hidden="true">
          {value}
        </pre>
      )}
    </div>
  );
});
