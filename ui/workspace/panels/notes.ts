/** Screenplay notes from a reader: which of them the editor can place, and how each is labelled. */
import type { NoteAnchor } from "../../editor";

export interface ScreenplayNote {
  id: string;
  kind: "overall" | "anchor";
  title?: string | null;
  body?: string | null;
  authorName?: string | null;
  /** "ai" for a note written by the AI. */
  authorKind?: string | null;
  exact?: string | null;
  normHash?: string | null;
  prefix?: string | null;
  suffix?: string | null;
  unavailable?: boolean;
}

/** The anchor notes the editor should try to place: those with a quote or a hash, not marked unavailable. */
export function noteAnchorsOf(notes: readonly ScreenplayNote[]): NoteAnchor[] {
  return notes
    .filter((note) => note.kind === "anchor" && !note.unavailable && (note.exact || note.normHash))
    .map((note) => ({
      id: note.id,
      exact: note.exact ?? undefined,
      normHash: note.normHash ?? undefined,
      prefix: note.prefix ?? undefined,
      suffix: note.suffix ?? undefined,
    }));
}

/** Overall notes and anchor notes the editor placed, then the anchor notes left over. */
export function partitionNotes(
  notes: readonly ScreenplayNote[],
  resolved: ReadonlySet<string>,
): { matched: ScreenplayNote[]; unmatched: ScreenplayNote[] } {
  const matched: ScreenplayNote[] = [];
  const unmatched: ScreenplayNote[] = [];
  for (const note of notes) {
    if (note.kind === "overall" || (!note.unavailable && resolved.has(note.id))) matched.push(note);
    else unmatched.push(note);
  }
  return { matched, unmatched };
}

export function noteTitle(note: ScreenplayNote, unmatched = false): string {
  if (note.title) return note.title;
  if (unmatched) return "Note";
  if (note.kind === "overall") return "Overall feedback";
  return note.authorKind === "ai" ? "AI note" : "Note";
}

export function noteAuthor(note: ScreenplayNote): string {
  if (note.authorName) return note.authorName;
  return note.authorKind === "ai" ? "QuillFrame AI" : "Reader";
}
