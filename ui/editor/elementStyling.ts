/**
 * Element styling: the screenplay element kind of every line, kept in a state field, and the line
 * classes drawn from it. The typing aids and completion read the same field.
 */
import { type EditorState, type Extension, RangeSetBuilder, StateField, type Text } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { classifyDocument, isLoneCueLine, type LineKind } from "./textModel";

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

/** The kind of every line of the document, 0-based; replaced by a new list only when it changes. */
export const lineKindsField = StateField.define<readonly LineKind[]>({
  create: (state) => classifyState(state.doc, cursorLineIndex(state.doc, state.selection.main.head)),
  update(kinds, tr) {
    const cursorLine = cursorLineIndex(tr.newDoc, tr.newSelection.main.head);
    if (tr.docChanged) return keepIfEqual(kinds, classifyState(tr.newDoc, cursorLine));
    if (!tr.selection) return kinds;
    const previousLine = cursorLineIndex(tr.startState.doc, tr.startState.selection.main.head);
    if (previousLine === cursorLine) return kinds;
    // Only a lone cue near the cursor depends on where the cursor is.
    if (!isCursorSensitive(tr.newDoc, previousLine) && !isCursorSensitive(tr.newDoc, cursorLine)) return kinds;
    return keepIfEqual(kinds, classifyState(tr.newDoc, cursorLine));
  },
});

/** The kind of a line (1-based number), "action" when the field has none for it. */
export function lineKindAt(state: EditorState, lineNumber: number): LineKind {
  return state.field(lineKindsField, false)?.[lineNumber - 1] ?? "action";
}

function classifyState(doc: Text, cursorLine: number): readonly LineKind[] {
  return classifyDocument(doc.toJSON(), cursorLine);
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

function keepIfEqual(old: readonly LineKind[], next: readonly LineKind[]): readonly LineKind[] {
  if (old.length !== next.length) return next;
  for (let i = 0; i < old.length; i++) if (old[i] !== next[i]) return next;
  return old;
}

const lineDecorations = Object.fromEntries(
  Object.entries(LINE_KIND_CLASSES).map(([kind, cls]) => [kind, Decoration.line({ class: cls })]),
) as Record<LineKind, Decoration>;

// Decorations are built for the visible part only, so a long script costs no more than a short one.
function buildLineDecorations(view: EditorView): DecorationSet {
  const kinds = view.state.field(lineKindsField);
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
      const kindsChanged = update.state.field(lineKindsField) !== update.startState.field(lineKindsField);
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
