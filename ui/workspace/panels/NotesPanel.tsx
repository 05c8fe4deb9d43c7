/**
 * The notes panel over the stage's right edge. Needs from the workspace: the notes given to it (the
 * desktop passes none, so neither this panel nor its button appears there), `useNotesView` for the open
 * state, the selected note and the ids the editor placed.
 */
import type { ScreenplayNote } from "./notes";
import { noteAuthor, noteTitle, partitionNotes } from "./notes";
import "./panels.css";

export interface NotesPanelProps {
  notes: ScreenplayNote[];
  selectedNoteId?: string | null;
  onNoteSelect: (id: string) => void;
  onClose: () => void;
  resolvedNoteIds: ReadonlySet<string>;
}

export const NOTES_PANEL_ID = "writer-notes-panel";

export function NotesPanel({ notes, selectedNoteId = null, onNoteSelect, onClose, resolvedNoteIds }: NotesPanelProps) {
  const { matched, unmatched } = partitionNotes(notes, resolvedNoteIds);
  return (
    <aside id={NOTES_PANEL_ID} className="writer-notes-panel" aria-label="Screenplay notes">
      <header className="writer-notes-panel__header">
        <h2>
          Notes <span className="writer-notes-panel__count">{notes.length}</span>
        </h2>
        <button type="button" aria-label="Close notes" onClick={onClose}>
          ×
        </button>
      </header>
      <ul className="writer-notes-panel__list">
        {matched.map((note) => (
          <li key={note.id}>
            <button
              type="button"
              className={note.id === selectedNoteId ? "writer-note is-selected" : "writer-note"}
              onClick={() => onNoteSelect(note.id)}
            >
              <NoteContent note={note} unmatched={false} />
            </button>
          </li>
        ))}
      </ul>
      {unmatched.length > 0 && (
        <section className="writer-notes-panel__unmatched" aria-label="Unmatched notes">
          <h3>Unmatched</h3>
          <p>These comments remain readable, but their original line is unavailable.</p>
          <ul className="writer-notes-panel__list">
            {unmatched.map((note) => (
              <li key={note.id} className={note.id === selectedNoteId ? "writer-note is-selected" : "writer-note"}>
                <NoteContent note={note} unmatched />
              </li>
            ))}
          </ul>
        </section>
      )}
    </aside>
  );
}

function NoteContent({ note, unmatched }: { note: ScreenplayNote; unmatched: boolean }) {
  return (
    <>
      <span className="writer-note__title">{noteTitle(note, unmatched)}</span>
      <span className="writer-note__body">{note.body || "No comment text."}</span>
      {note.kind === "anchor" && note.exact && <span className="writer-note__quote">{note.exact}</span>}
      <span className="writer-note__author">{noteAuthor(note)}</span>
    </>
  );
}
