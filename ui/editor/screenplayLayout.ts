/**
 * Screenplay layout mode: dialogue, parentheticals, cues and lyrics in their screenplay columns, the
 * title page left as it is, and the scene numbers in a gutter. The columns come from the page geometry
 * of the pagination, so the editor and the printed page agree.
 */
import { type Extension, RangeSetBuilder, StateField, type Text } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, GutterMarker, gutter } from "@codemirror/view";
import { ELEMENT_COLUMNS, PAGE_GEOMETRY } from "../layout/geometry";
import { lineKinds } from "./elementStyling";
import type { LineKind } from "./textModel";
import { titlePageEnd } from "./titlePage";

const PAGE_COLUMNS = ELEMENT_COLUMNS.action.width;

const INDENTED_ELEMENTS = {
  dialogue: ELEMENT_COLUMNS.dialogue,
  parenthetical: ELEMENT_COLUMNS.parenthetical,
  character: ELEMENT_COLUMNS.character,
  lyrics: ELEMENT_COLUMNS.lyrics,
} as const;

function percentOfPage(columns: number): string {
  return `${((columns / PAGE_COLUMNS) * 100).toFixed(3)}%`;
}

/** The style variables that place each indented element within the 60 columns of the page. */
export function screenplayLayoutVariables(): Record<string, string> {
  const vars: Record<string, string> = { "--screenplay-page-columns": `${PAGE_COLUMNS}ch` };
  for (const [name, { x, width }] of Object.entries(INDENTED_ELEMENTS)) {
    const left = (x - PAGE_GEOMETRY.leftMargin) / PAGE_GEOMETRY.charWidth;
    vars[`--screenplay-${name}-left`] = percentOfPage(left);
    vars[`--screenplay-${name}-right`] = percentOfPage(PAGE_COLUMNS - left - width);
  }
  return vars;
}

const layoutStyle = Object.entries(screenplayLayoutVariables())
  .map(([name, value]) => `${name}: ${value}`)
  .concat("--writer-fit-layout-gutter: 3")
  .join("; ");

const titlePageLine = Decoration.line({ class: "cm-title-page" });

function titlePageDecorations(doc: Text): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const end = titlePageEnd(doc);
  for (let n = 1; n <= end; n++) builder.add(doc.line(n).from, doc.line(n).from, titlePageLine);
  return builder.finish();
}

const titlePageField = StateField.define<DecorationSet>({
  create: (state) => titlePageDecorations(state.doc),
  update: (set, tr) => (tr.docChanged ? titlePageDecorations(tr.newDoc) : set),
  provide: (field) => EditorView.decorations.from(field),
});

// The position of each heading among the headings, per line; cached per classification.
const sceneNumberCache = new WeakMap<readonly LineKind[], Map<number, number>>();

export function sceneNumbersOf(kinds: readonly LineKind[]): Map<number, number> {
  let numbers = sceneNumberCache.get(kinds);
  if (!numbers) {
    numbers = new Map();
    kinds.forEach((kind, index) => {
      if (kind === "scene-heading") numbers!.set(index + 1, numbers!.size + 1);
    });
    sceneNumberCache.set(kinds, numbers);
  }
  return numbers;
}

class SceneNumberMarker extends GutterMarker {
  constructor(readonly number: string) {
    super();
  }
  eq(other: SceneNumberMarker) {
    return other.number === this.number;
  }
  toDOM() {
    return document.createTextNode(this.number);
  }
}

const sceneGutter = gutter({
  class: "cm-scene-gutter",
  lineMarker(view, line) {
    const number = sceneNumbersOf(lineKinds(view.state)).get(view.state.doc.lineAt(line.from).number);
    return number === undefined ? null : new SceneNumberMarker(String(number));
  },
  lineMarkerChange: (update) => lineKinds(update.state) !== lineKinds(update.startState),
  initialSpacer: () => new SceneNumberMarker("999"),
});

/**
 * The page's text width in the editor's own font: 60 characters as the editor lays them out (its measured
 * character width, not the font's nominal "ch", which rounding can leave narrower than the text) and half
 * a character to spare, so that an action line of 60 characters stays on one line and one of 61 wraps,
 * as on the printed page.
 */
export function pageWidthOf(characterWidth: number): string {
  return `${((PAGE_COLUMNS + 0.5) * characterWidth).toFixed(2)}px`;
}

const measuredPageWidth = EditorView.editorAttributes.of((view) => ({
  style: `--screenplay-page-width: ${pageWidthOf(view.defaultCharacterWidth)}`,
}));

// A right-to-left line starts at its column's left edge as the page prints it (transitions keep their
// right alignment), rather than at the right end of the editor.
const pageAlignment = EditorView.baseTheme({ "&.cm-screenplay-layout .cm-line[dir]": { textAlign: "left" } });

export function screenplayLayoutExtension(enabled: boolean): Extension {
  if (!enabled) return [];
  return [
    EditorView.editorAttributes.of({ class: "cm-screenplay-layout", style: layoutStyle }),
    pageAlignment,
    measuredPageWidth,
    titlePageField,
    sceneGutter,
  ];
}
