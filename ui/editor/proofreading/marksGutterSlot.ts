import type { Extension } from "@codemirror/state";
import { EditorView, gutter } from "@codemirror/view";

/**
 * The marks' gutter's place while proofreading is off: the gutter, empty, and its share of the fitted
 * width. Switching proofreading on or off then changes what the gutter shows, never where the text sits.
 */
export const MARKS_GUTTER_SLOT: Extension = [
  gutter({ class: "cm-gutter-lint" }),
  EditorView.editorAttributes.of({ style: "--writer-fit-proofreading-gutter: 1.1" }),
];
