/**
 * Element styling: the screenplay element kind of every line, kept in a state field, and the line
 * classes drawn from it. The typing aids and completion read the same field.
 */
import {
  type ChangeSet,
  type EditorState,
  type Extension,
  RangeSetBuilder,
  StateField,
  type Text,
} from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { classifyDocumentLine, createLineState, isLoneCueLine, type LineClassifierState, type LineKind } from "./textModel";

export const LINE_KIND_CLASSES: Record<LineKind, string> = {
  "scene-heading": "cm-scene-heading",
  action: "cm-action",
  character: "cm-character",
  parenthetical: "cm-parenthetical",
  dialogue: "cm-dialogue",
  transition: "cm-transition",
  lyrics: "cm-lyrics",
  section: "cm-section",
  synopsis: "cm-synopsis",
  note: "cm-note",
  boneyard: "cm-boneyard",
  empty: "cm-empty",
};

/**
 * The classification of every line (0-based): its kind and what is still open after it (a boneyard, a
 * note). Together they are the classifier state each line leaves, so a pass can restart at any line.
 */
export interface LineClassification {
  /** Replaced by a new list only when a kind changes. */
  readonly kinds: readonly LineKind[];
  /** Per line, `carriedOf` the state it leaves. */
  readonly carried: readonly number[];
}

const BONEYARD_OPEN = 1;
const NOTE_OPEN = 2;

const KINDS = Object.keys(LINE_KIND_CLASSES) as LineKind[];
const KIND_CODES = new Map(KINDS.map((kind, i) => [kind, i]));
// The kind's code takes four bits; where the title page stands goes above them.
const KIND_MASK = 15;
const TITLE_SHIFT = 6;

/**
 * What the classifier carries past a line, as one number: what is still open, and the kind the next line
 * reads on from (a line cut out as a boneyard passes on the kind before it, so that is not always the
 * line's own kind).
 */
function carriedOf(state: LineClassifierState): number {
  return (
    (state.insideBoneyard ? BONEYARD_OPEN : 0) |
    (state.insideNote ? NOTE_OPEN : 0) |
    ((KIND_CODES.get(state.previousKind) ?? 0) << 2) |
    (state.titlePage << TITLE_SHIFT)
  );
}

function stateAfter(_kind: LineKind, carried: number): LineClassifierState {
  return {
    previousKind: KINDS[(carried >> 2) & KIND_MASK],
    insideBoneyard: (carried & BONEYARD_OPEN) !== 0,
    insideNote: (carried & NOTE_OPEN) !== 0,
    titlePage: (carried >> TITLE_SHIFT) as LineClassifierState["titlePage"],
  };
}

/**
 * Kept up to date incrementally: a change reclassifies from the line before it (a line's kind depends on
 * its neighbours) until the carried state matches the stored one again, and a cursor move re-decides the
 * lone cues at the old and new cursor line. The result is always what `classifyDocument` gives for the
 * whole document and the cursor's line.
 */
export const lineKindsField = StateField.define<LineClassification>({
  create: (state) => classifyAll(state.doc, cursorLineIndex(state.doc, state.selection.main.head)),
  update(classification, tr) {
    const cursorLine = cursorLineIndex(tr.newDoc, tr.newSelection.main.head);
    const previousLine = cursorLineIndex(tr.startState.doc, tr.startState.selection.main.head);
    if (tr.docChanged) return reclassifyChange(classification, tr.changes, tr.startState.doc, tr.newDoc, previousLine, cursorLine);
    if (previousLine === cursorLine) return classification;
    // Only a lone cue near the cursor depends on where the cursor is.
    if (!isCursorSensitive(tr.newDoc, previousLine) && !isCursorSensitive(tr.newDoc, cursorLine)) return classification;
    return reclassify(classification, tr.newDoc, cursorLine, [
      [previousLine - 1, previousLine],
      [cursorLine - 1, cursorLine],
    ]);
  },
});

/** The kinds of every line, 0-based. */
export function lineKinds(state: EditorState): readonly LineKind[] {
  return state.field(lineKindsField).kinds;
}

/** Whether a note begun on or above a line (1-based number) is still open after it. */
export function noteOpenAfter(state: EditorState, lineNumber: number): boolean {
  const carried = state.field(lineKindsField, false)?.carried[lineNumber - 1] ?? 0;
  return (carried & NOTE_OPEN) !== 0;
}

/** The kind of a line (1-based number), "action" when the field has none for it. */
export function lineKindAt(state: EditorState, lineNumber: number): LineKind {
  return state.field(lineKindsField, false)?.kinds[lineNumber - 1] ?? "action";
}

function cursorLineIndex(doc: Text, head: number): number {
  return doc.lineAt(head).number - 1;
}

function lineText(doc: Text, index: number): string | undefined {
  return index >= 0 && index < doc.lines ? doc.line(index + 1).text : undefined;
}

/** A line whose kind may follow the cursor: it or the line before it is a lone cue line. */
function isCursorSensitive(doc: Text, index: number): boolean {
  for (const i of [index, index - 1]) {
    const text = lineText(doc, i);
    if (text !== undefined && isLoneCueLine(text, lineText(doc, i + 1))) return true;
  }
  return false;
}

function classifyAll(doc: Text, cursorLine: number): LineClassification {
  const lines = doc.toJSON();
  const lineAt = (index: number) => lines[index];
  const state = createLineState();
  const kinds: LineKind[] = new Array(lines.length);
  const carried: number[] = new Array(lines.length);
  for (let i = 0; i < lines.length; i++) {
    kinds[i] = classifyDocumentLine(lineAt, i, state, cursorLine);
    carried[i] = carriedOf(state);
  }
  return { kinds, carried };
}

/**
 * A document change: the stored classification is moved to the new line numbers, the changed lines
 * (with one line of context each side) and the lines around the old and new cursor are reclassified.
 */
function reclassifyChange(
  old: LineClassification,
  changes: ChangeSet,
  oldDoc: Text,
  newDoc: Text,
  previousCursorLine: number,
  cursorLine: number,
): LineClassification {
  let fromA = oldDoc.length;
  let toA = 0;
  let fromB = newDoc.length;
  let toB = 0;
  changes.iterChangedRanges((a0, a1, b0, b1) => {
    fromA = Math.min(fromA, a0);
    toA = Math.max(toA, a1);
    fromB = Math.min(fromB, b0);
    toB = Math.max(toB, b1);
  });
  const first = oldDoc.lineAt(fromA).number - 1;
  const lastOld = oldDoc.lineAt(toA).number - 1;
  const lastNew = newDoc.lineAt(toB).number - 1;
  const shift = lastNew - lastOld;
  let { kinds, carried } = old;
  if (shift !== 0) {
    // The changed lines get placeholders; they are reclassified below before anything reads them.
    const added = lastNew - first + 1;
    kinds = kinds.slice(0, first).concat(new Array<LineKind>(added).fill("empty"), kinds.slice(lastOld + 1));
    carried = carried.slice(0, first).concat(new Array<number>(added).fill(0), carried.slice(lastOld + 1));
  }
  // The old cursor line at its new number (a line inside the change is reclassified anyway).
  const movedCursor = previousCursorLine < first ? previousCursorLine : previousCursorLine + shift;
  return reclassify(
    { kinds, carried },
    newDoc,
    cursorLine,
    [
      [first - 1, lastNew + 1],
      [movedCursor - 1, movedCursor],
      [cursorLine - 1, cursorLine],
    ],
    shift !== 0,
  );
}

/**
 * Reclassifies the given line ranges (inclusive, 0-based, clipped to the document): each pass starts
 * from the state the line before it left and goes on past its range until the state it carries equals
 * the stored one. Unless `owned`, the lists are copied on the first write, so an unchanged result keeps them.
 */
function reclassify(
  stored: LineClassification,
  doc: Text,
  cursorLine: number,
  ranges: Array<[number, number]>,
  owned = false,
): LineClassification {
  const count = doc.lines;
  const pending = ranges
    .map(([from, to]): [number, number] => [Math.max(from, 0), Math.min(to, count - 1)])
    .filter(([from, to]) => from <= to)
    .sort((a, b) => a[0] - b[0]);
  let kinds = stored.kinds;
  let carried = stored.carried;
  let kindsCopied = owned;
  let carriedCopied = owned;
  const lineAt = (index: number) => (index >= 0 && index < count ? doc.line(index + 1).text : undefined);

  let next = 0;
  let done = -1;
  while (next < pending.length) {
    let [line, until] = pending[next++];
    if (line <= done) line = done + 1;
    if (line > until) continue;
    const state = line === 0 ? createLineState() : stateAfter(kinds[line - 1], carried[line - 1]);
    for (; line < count; line++) {
      // A later range reached by this pass joins it.
      while (next < pending.length && pending[next][0] <= line + 1) until = Math.max(until, pending[next++][1]);
      const kind = classifyDocumentLine(lineAt, line, state, cursorLine);
      const leaves = carriedOf(state);
      const same = kind === kinds[line] && leaves === carried[line];
      if (kind !== kinds[line]) {
        if (!kindsCopied) kinds = kinds.slice();
        kindsCopied = true;
        (kinds as LineKind[])[line] = kind;
      }
      if (leaves !== carried[line]) {
        if (!carriedCopied) carried = carried.slice();
        carriedCopied = true;
        (carried as number[])[line] = leaves;
      }
      if (same && line >= until) break;
    }
    done = line;
  }
  if (!owned && kinds === stored.kinds && carried === stored.carried) return stored;
  return { kinds, carried };
}

const lineDecorations = Object.fromEntries(
  Object.entries(LINE_KIND_CLASSES).map(([kind, cls]) => [kind, Decoration.line({ class: cls })]),
) as Record<LineKind, Decoration>;

// Decorations are built for the visible part only, so a long script costs no more than a short one.
function buildLineDecorations(view: EditorView): DecorationSet {
  const kinds = lineKinds(view.state);
  const doc = view.state.doc;
  const builder = new RangeSetBuilder<Decoration>();
  let lastLine = 0;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to && pos <= doc.length; ) {
      const line = doc.lineAt(pos);
      if (line.number > lastLine) {
        builder.add(line.from, line.from, lineDecorations[kinds[line.number - 1] ?? "action"]);
        lastLine = line.number;
      }
      pos = line.to + 1;
    }
  }
  return builder.finish();
}

const lineClassPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = buildLineDecorations(view);
    }
    update(update: ViewUpdate) {
      const kindsChanged = lineKinds(update.state) !== lineKinds(update.startState);
      if (update.docChanged || kindsChanged || update.viewportChanged) {
        this.decorations = buildLineDecorations(update.view);
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** The classification field and the line decorations. */
export function screenplayElementStyling(): Extension {
  return [lineKindsField, lineClassPlugin];
}
