/**
 * Note anchors in the editor: the range of every anchored note's line, kept in place through edits,
 * drawn as a tinted line with a marker in a gutter after the text, and found again 750 ms after the
 * last edit. The workspace owns the notes; the editor hands them in with `reanchorNotes`.
 */
import { type ChangeDesc, type EditorState, type Extension, RangeSetBuilder, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, gutter, GutterMarker, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { anchorableLines } from "./anchorableLines";
import { matchNoteAnchor, type NoteAnchor } from "./matchNoteAnchor";
import "./noteAnchors.css";

/** Re-anchoring waits for this pause in typing. */
export const REANCHOR_DELAY_MS = 750;

interface AnchorRange {
  from: number;
  to: number;
  id: string;
}

interface NoteAnchorState {
  notes: readonly NoteAnchor[];
  /** In document order. */
  ranges: readonly AnchorRange[];
}

/** Recomputes every note's line from the current document. */
export const reanchorNotes = StateEffect.define<readonly NoteAnchor[]>();

const EMPTY: NoteAnchorState = { notes: [], ranges: [] };

function anchor(state: EditorState, notes: readonly NoteAnchor[]): NoteAnchorState {
  if (notes.length === 0) return EMPTY;
  const lines = anchorableLines(state.doc.toString());
  const ranges: AnchorRange[] = [];
  for (const note of notes) {
    const match = matchNoteAnchor(lines, note);
    if (match?.charOffset === undefined || match.charOffset > state.doc.length) continue;
    const line = state.doc.lineAt(match.charOffset);
    ranges.push({ from: line.from, to: line.to, id: note.id });
  }
  ranges.sort((a, b) => a.from - b.from);
  return { notes, ranges };
}

/** A range disappears with a replaced stretch that covers all of it; else its ends follow the text. */
function mapRanges(ranges: readonly AnchorRange[], changes: ChangeDesc): AnchorRange[] {
  const covered: Array<[number, number]> = [];
  changes.iterChangedRanges((fromA, toA) => {
    if (toA > fromA) covered.push([fromA, toA]);
  });
  const mapped: AnchorRange[] = [];
  for (const range of ranges) {
    if (covered.some(([from, to]) => from <= range.from && to >= range.to)) continue;
    const from = changes.mapPos(range.from, -1);
    mapped.push({ id: range.id, from, to: Math.max(from, changes.mapPos(range.to, 1)) });
  }
  return mapped;
}

export const noteAnchorsField = StateField.define<NoteAnchorState>({
  create: () => EMPTY,
  update(value, tr) {
    let next = value;
    if (tr.docChanged && value.ranges.length > 0) next = { notes: value.notes, ranges: mapRanges(value.ranges, tr.changes) };
    for (const effect of tr.effects) if (effect.is(reanchorNotes)) next = anchor(tr.state, effect.value);
    return next;
  },
});

/** The ids of the anchored notes, in document order. */
export function anchoredNoteIds(state: EditorState): string[] {
  return (state.field(noteAnchorsField, false)?.ranges ?? []).map((range) => range.id);
}

/** Where the note's range starts (the last one when the id occurs more than once), or undefined. */
export function noteAnchorPosition(state: EditorState, id: string): number | undefined {
  const ranges = state.field(noteAnchorsField, false)?.ranges ?? [];
  for (let i = ranges.length - 1; i >= 0; i--) if (ranges[i].id === id) return ranges[i].from;
  return undefined;
}

const noteLineDecorations = EditorView.decorations.compute([noteAnchorsField], (state) => {
  const builder = new RangeSetBuilder<Decoration>();
  for (const range of state.field(noteAnchorsField).ranges) {
    const line = state.doc.lineAt(range.from);
    builder.add(line.from, line.from, Decoration.line({ class: "cm-note-anchor-line", attributes: { "data-note-id": range.id } }));
  }
  return builder.finish();
});

class NoteMarker extends GutterMarker {
  constructor(readonly id: string) {
    super();
  }
  eq(other: NoteMarker) {
    return other.id === this.id;
  }
  toDOM() {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "cm-note-gutter-marker";
    button.setAttribute("aria-label", "Screenplay note");
    button.dataset.noteId = this.id;
    return button;
  }
}

function noteGutter(onNoteSelect: (id: string) => void): Extension {
  return gutter({
    class: "cm-note-gutter",
    side: "after",
    markers: (view) => {
      const builder = new RangeSetBuilder<GutterMarker>();
      const ranges = view.state.field(noteAnchorsField).ranges;
      let lastLine = -1;
      for (const range of ranges) {
        const line = view.state.doc.lineAt(range.from);
        // One marker a line: the gutter shows one element per line.
        if (line.from === lastLine) continue;
        lastLine = line.from;
        builder.add(line.from, line.from, new NoteMarker(range.id));
      }
      return builder.finish();
    },
    domEventHandlers: {
      click(_view, _line, event) {
        const target = (event.target as Element | null)?.closest?.("[data-note-id]");
        const id = target?.getAttribute("data-note-id");
        if (!id) return false;
        onNoteSelect(id);
        event.preventDefault();
        return true;
      },
    },
  });
}

/** Finds the notes again after a pause in typing, and only when there are notes. */
const reanchorAfterTyping = ViewPlugin.fromClass(
  class {
    private timer: ReturnType<typeof setTimeout> | undefined;
    constructor(private readonly view: EditorView) {}
    update(update: ViewUpdate) {
      if (!update.docChanged) return;
      if (update.transactions.some((tr) => tr.effects.some((e) => e.is(reanchorNotes)))) {
        clearTimeout(this.timer);
        this.timer = undefined;
        return;
      }
      if (update.state.field(noteAnchorsField).notes.length === 0) return;
      clearTimeout(this.timer);
      this.timer = setTimeout(() => {
        this.timer = undefined;
        this.view.dispatch({ effects: reanchorNotes.of(this.view.state.field(noteAnchorsField).notes) });
      }, REANCHOR_DELAY_MS);
    }
    destroy() {
      clearTimeout(this.timer);
    }
  },
);

export function noteAnchorsExtension(onNoteSelect: (id: string) => void): Extension {
  return [noteAnchorsField, noteLineDecorations, noteGutter(onNoteSelect), reanchorAfterTyping];
}
