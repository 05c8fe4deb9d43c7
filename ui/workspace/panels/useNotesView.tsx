/**
 * The notes button and the panel's view state. The workspace passes its optional `notes`,
 * `selectedNoteId` and `onNoteSelect`, its `setMode` and editor handle; it hands `noteAnchors`,
 * `onNoteSelect` (as the editor's) and `onResolvedChange` (as `onNoteResolutionChange`) to the editor,
 * shows `NotesButton` in the toolbar and `NotesPanel` over the stage while `panelOpen`. Without notes
 * (the desktop) nothing shows.
 */
import { type RefObject, useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { NoteAnchor, ScreenplayEditorHandle } from "../../editor";
import { noteAnchorsOf, type ScreenplayNote } from "./notes";
import { NOTES_PANEL_ID } from "./NotesPanel";
import type { WorkspaceMode } from "./workspaceMode";

export interface NotesViewOptions {
  notes?: ScreenplayNote[];
  selectedNoteId?: string | null;
  onNoteSelect?: (id: string | null) => void;
  setMode: (mode: WorkspaceMode) => void;
  editorHandleRef: RefObject<ScreenplayEditorHandle | null>;
}

export interface NotesView {
  hasNotes: boolean;
  noteAnchors: NoteAnchor[];
  resolvedNoteIds: ReadonlySet<string>;
  onResolvedChange: (ids: string[]) => void;
  panelOpen: boolean;
  togglePanel: () => void;
  selectNote: (id: string) => void;
  closePanel: () => void;
}

const NO_NOTES: ScreenplayNote[] = [];

export function useNotesView({ notes = NO_NOTES, selectedNoteId = null, onNoteSelect, setMode, editorHandleRef }: NotesViewOptions): NotesView {
  const [panelOpen, setPanelOpen] = useState(false);
  const [resolvedNoteIds, setResolved] = useState<ReadonlySet<string>>(() => new Set());
  const noteAnchors = useMemo(() => noteAnchorsOf(notes), [notes]);

  const jumpTo = useCallback(
    (id: string) => {
      setPanelOpen(true);
      setMode("write");
      editorHandleRef.current?.jumpToNote(id);
    },
    [setMode, editorHandleRef],
  );

  const selectNote = useCallback(
    (id: string) => {
      onNoteSelect?.(id);
      jumpTo(id);
    },
    [onNoteSelect, jumpTo],
  );

  const jumpToNow = useRef(jumpTo);
  jumpToNow.current = jumpTo;
  useEffect(() => {
    if (selectedNoteId !== null) jumpToNow.current(selectedNoteId);
  }, [selectedNoteId]);

  const closePanel = useCallback(() => {
    setPanelOpen(false);
    onNoteSelect?.(null);
  }, [onNoteSelect]);

  const togglePanel = useCallback(() => {
    if (panelOpen) closePanel();
    else setPanelOpen(true);
  }, [panelOpen, closePanel]);

  const onResolvedChange = useCallback((ids: string[]) => setResolved(new Set(ids)), []);

  return {
    hasNotes: notes.length > 0,
    noteAnchors,
    resolvedNoteIds,
    onResolvedChange,
    panelOpen,
    togglePanel,
    selectNote,
    closePanel,
  };
}

/** The toolbar's notes button, shown only while there are notes. */
export function NotesButton({ count, open, onToggle }: { count: number; open: boolean; onToggle: () => void }) {
  if (count === 0) return null;
  return (
    <button
      type="button"
      className="writer-notes-button"
      title="Read screenplay notes"
      aria-controls={NOTES_PANEL_ID}
      aria-expanded={open}
      onClick={onToggle}
    >
      {`Notes · ${count}`}
    </button>
  );
}
