/**
 * Element styling: the screenplay element kind of every line, kept in a state field, and the line
 * classes drawn from it. The typing aids and completion read the same field.
 */
import {
  type ChangeSet,
  type EditorState,
  type Extension,
  Facet,
  RangeSetBuilder,
  StateEffect,
  StateField,
  type Text,
} from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { whenIdle } from "../scheduling/idleTime";
import {
  classifyDocumentLine,
  createLineState,
  isLoneCueLine,
  leavesNoteUnsettled,
  noteClosingsBelow,
  type LineClassifierState,
  type LineKind,
} from "./textModel";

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
  /**
   * How many lines from the top are classified. The lines below (only in a long script just put in)
   * hold placeholders until the slices after the first paint reach them.
   */
  readonly upTo: number;
}

/**
 * How a long script is classified: the lines up to `eagerLines` (and the cursor's) when it is put in,
 * the rest `sliceLines` at a time once the editor has painted, a slice per frame, so that the text shows
 * without waiting for a walk over every line and the page keeps answering meanwhile.
 */
export interface ClassificationPace {
  eagerLines: number;
  sliceLines: number;
}

// Each slice makes new lists of the kinds (a reader sees a change by a new list): few large slices, so
// that a script of a million lines is not copied over and over.
const DEFAULT_PACE: ClassificationPace = { eagerLines: 20_000, sliceLines: 200_000 };

export const classificationPace = Facet.define<ClassificationPace, ClassificationPace>({
  combine: (values) => values[0] ?? DEFAULT_PACE,
});

/** Classifies the next slice of the lines still waiting. */
export const classifyMore = StateEffect.define<null>();

/** Lines below the cursor's classified with it, so the typing aids read their kinds at once. */
const CURSOR_CONTEXT_LINES = 3;
/** The longest wait for a frame before the next slice (a page that draws no frame still gets there). */
const SLICE_WAIT_MS = 200;

const BONEYARD_OPEN = 1;
const NOTE_OPEN = 2;
/**
 * A "[[" on the line or above it in its paragraph has no "]]" after it yet: whether it is a note (and the
 * lines after it note lines) depends on the lines below, so a change below reclassifies from above it.
 */
const NOTE_UNSETTLED = 1 << 9;
const TITLE_MASK = 7;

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
function carriedOf(state: LineClassifierState, line: string, before: number): number {
  return (
    (state.insideBoneyard ? BONEYARD_OPEN : 0) |
    (state.insideNote ? NOTE_OPEN : 0) |
    ((KIND_CODES.get(state.previousKind) ?? 0) << 2) |
    (state.titlePage << TITLE_SHIFT) |
    (leavesNoteUnsettled(line, (before & NOTE_UNSETTLED) !== 0) ? NOTE_UNSETTLED : 0)
  );
}

function stateAfter(_kind: LineKind, carried: number): LineClassifierState {
  return {
    previousKind: KINDS[(carried >> 2) & KIND_MASK],
    insideBoneyard: (carried & BONEYARD_OPEN) !== 0,
    insideNote: (carried & NOTE_OPEN) !== 0,
    titlePage: ((carried >> TITLE_SHIFT) & TITLE_MASK) as LineClassifierState["titlePage"],
  };
}

/**
 * Kept up to date incrementally: a change reclassifies from the line before it (a line's kind depends on
 * its neighbours) until the carried state matches the stored one again, and a cursor move re-decides the
 * lone cues at the old and new cursor line. The result is always what `classifyDocument` gives for the
 * whole document and the cursor's line.
 */
export const lineKindsField = StateField.define<LineClassification>({
  create(state) {
    const cursorLine = cursorLineIndex(state.doc, state.selection.main.head);
    const { eagerLines } = state.facet(classificationPace);
    if (state.doc.lines <= eagerLines) return classifyAll(state.doc, cursorLine);
    const waiting: LineClassification = {
      kinds: new Array<LineKind>(state.doc.lines).fill("action"),
      carried: new Array<number>(state.doc.lines).fill(0),
      upTo: 0,
    };
    return classifyOn(waiting, state.doc, cursorLine, Math.max(eagerLines, cursorLine + CURSOR_CONTEXT_LINES + 1), true);
  },
  update(classification, tr) {
    const cursorLine = cursorLineIndex(tr.newDoc, tr.newSelection.main.head);
    const previousLine = cursorLineIndex(tr.startState.doc, tr.startState.selection.main.head);
    let next = classification;
    if (tr.docChanged) {
      next = reclassifyChange(classification, tr.changes, tr.startState.doc, tr.newDoc, previousLine, cursorLine);
    } else if (previousLine !== cursorLine) {
      // Only a lone cue near the cursor depends on where the cursor is.
      if (isCursorSensitive(tr.newDoc, previousLine) || isCursorSensitive(tr.newDoc, cursorLine)) {
        next = reclassify(classification, tr.newDoc, cursorLine, [
          [previousLine - 1, previousLine],
          [cursorLine - 1, cursorLine],
        ]);
      }
    }
    const count = tr.newDoc.lines;
    if (next.upTo >= count) return next;
    // The cursor's line and those around it are read by the typing aids: classified before they are.
    let until = next.upTo;
    if (cursorLine + 1 >= next.upTo) until = cursorLine + CURSOR_CONTEXT_LINES + 1;
    if (tr.effects.some((effect) => effect.is(classifyMore))) until = Math.max(until, next.upTo + tr.startState.facet(classificationPace).sliceLines);
    return until > next.upTo ? classifyOn(next, tr.newDoc, cursorLine, until, false) : next;
  },
});

/** Whether every line of the state's document is classified. */
export function isFullyClassified(state: EditorState): boolean {
  const classification = state.field(lineKindsField, false);
  return !classification || classification.upTo >= state.doc.lines;
}

/** The kinds of every line, 0-based. */
export function lineKinds(state: EditorState): readonly LineKind[] {
  return state.field(lineKindsField).kinds;
}

/**
 * Whether a note begun on or above a line (1-based number) is still open after it, or a "[[" there still
 * waits for its "]]" (a note being typed, text until its "]]" comes).
 */
export function noteOpenAfter(state: EditorState, lineNumber: number): boolean {
  const carried = state.field(lineKindsField, false)?.carried[lineNumber - 1] ?? 0;
  return (carried & (NOTE_OPEN | NOTE_UNSETTLED)) !== 0;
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
  const closings = noteClosingsBelow(lineAt);
  const state = createLineState();
  const kinds: LineKind[] = new Array(lines.length);
  const carried: number[] = new Array(lines.length);
  for (let i = 0; i < lines.length; i++) {
    kinds[i] = classifyDocumentLine(lineAt, i, state, cursorLine, closings);
    carried[i] = carriedOf(state, lines[i], i > 0 ? carried[i - 1] : 0);
  }
  return { kinds, carried, upTo: lines.length };
}

/**
 * Classifies on from the first line still waiting up to `until` (exclusive, clipped to the document), from
 * the state the last classified line left. The lists are copied first unless `owned`, so the state before
 * keeps its own (whoever compares them sees the new kinds).
 */
function classifyOn(stored: LineClassification, doc: Text, cursorLine: number, until: number, owned: boolean): LineClassification {
  const count = doc.lines;
  const from = stored.upTo;
  const to = Math.min(until, count);
  if (to <= from) return stored;
  const kinds = (owned ? stored.kinds : stored.kinds.slice()) as LineKind[];
  const carried = (owned ? stored.carried : stored.carried.slice()) as number[];
  const lineAt = (index: number) => (index >= 0 && index < count ? doc.line(index + 1).text : undefined);
  const closings = noteClosingsBelow(lineAt);
  const state = from === 0 ? createLineState() : stateAfter(kinds[from - 1], carried[from - 1]);
  for (let i = from; i < to; i++) {
    kinds[i] = classifyDocumentLine(lineAt, i, state, cursorLine, closings);
    carried[i] = carriedOf(state, lineAt(i) ?? "", i > 0 ? carried[i - 1] : 0);
  }
  return { kinds, carried, upTo: to };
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
  // Classified lines stay classified where the change and the lines it reads around it lie above the
  // lines still waiting; otherwise the lines from the change on wait for the slices too.
  let upTo =
    old.upTo >= oldDoc.lines ? newDoc.lines : lastOld + 1 < old.upTo ? old.upTo + shift : Math.min(old.upTo, Math.max(first - 1, 0));
  // A "[[" above the waiting lines that may close in the change waits with them.
  if (old.upTo < oldDoc.lines && lastOld + 1 >= old.upTo) while (upTo > 0 && (carried[upTo - 1] & NOTE_UNSETTLED) !== 0) upTo--;
  if (shift !== 0) {
    // The changed lines get placeholders; they are reclassified below before anything reads them.
    const added = lastNew - first + 1;
    kinds = kinds.slice(0, first).concat(new Array<LineKind>(added).fill("empty"), kinds.slice(lastOld + 1));
    carried = carried.slice(0, first).concat(new Array<number>(added).fill(0), carried.slice(lastOld + 1));
  }
  // The old cursor line at its new number (a line inside the change is reclassified anyway).
  const movedCursor = previousCursorLine < first ? previousCursorLine : previousCursorLine + shift;
  return reclassify(
    { kinds, carried, upTo },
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
  // Lines still waiting are classified by the slices, from the state the classified ones leave.
  const count = Math.min(doc.lines, stored.upTo);
  const pending = ranges
    .map(([from, to]): [number, number] => [Math.max(from, 0), Math.min(to, count - 1)])
    .filter(([from, to]) => from <= to)
    .sort((a, b) => a[0] - b[0]);
  let kinds = stored.kinds;
  let carried = stored.carried;
  let kindsCopied = owned;
  let carriedCopied = owned;
  const lineAt = (index: number) => (index >= 0 && index < doc.lines ? doc.line(index + 1).text : undefined);

  let next = 0;
  let done = -1;
  while (next < pending.length) {
    let [line, until] = pending[next++];
    if (line <= done) line = done + 1;
    if (line > until) continue;
    // A "[[" above whose "]]" may lie in the range (or no longer does) is read again, and the lines after it.
    while (line > done + 1 && line > 0 && (carried[line - 1] & NOTE_UNSETTLED) !== 0) line--;
    const closings = noteClosingsBelow(lineAt);
    const state = line === 0 ? createLineState() : stateAfter(kinds[line - 1], carried[line - 1]);
    for (; line < count; line++) {
      // A later range reached by this pass joins it.
      while (next < pending.length && pending[next][0] <= line + 1) until = Math.max(until, pending[next++][1]);
      const kind = classifyDocumentLine(lineAt, line, state, cursorLine, closings);
      const leaves = carriedOf(state, lineAt(line) ?? "", line > 0 ? carried[line - 1] : 0);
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
  return { kinds, carried, upTo: stored.upTo };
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

/** Asks for the next slice of a long script's lines once the page is idle after a frame, until all are done. */
const classifyRestPlugin = ViewPlugin.fromClass(
  class {
    private cancel: (() => void) | null = null;
    constructor(private readonly view: EditorView) {
      this.schedule();
    }
    update() {
      this.schedule();
    }
    destroy() {
      this.cancel?.();
      this.cancel = null;
    }
    private schedule() {
      if (this.cancel || isFullyClassified(this.view.state)) return;
      this.cancel = whenIdle(() => {
        this.cancel = null;
        if (!isFullyClassified(this.view.state)) this.view.dispatch({ effects: classifyMore.of(null) });
      }, SLICE_WAIT_MS);
    }
  },
);

/** The classification field and the line decorations. */
export function screenplayElementStyling(): Extension {
  return [lineKindsField, lineClassPlugin, classifyRestPlugin];
}
