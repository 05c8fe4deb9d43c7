/**
 * Development page: a bare CodeMirror editor (state, view and line wrapping, nothing else) in the
 * screenplay editor's font and size, the yardstick the keystroke benchmark compares the writer's editor with.
 */
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import "../fonts/courierPrime.css";

const root = document.getElementById("root")!;
root.style.font = '0.95rem/1.6 "Courier Prime", "Courier New", monospace';
const view = new EditorView({
  parent: root,
  state: EditorState.create({ doc: "", extensions: [EditorView.lineWrapping] }),
});
view.dom.style.height = "100%";
view.contentDOM.style.padding = "1.5rem";
