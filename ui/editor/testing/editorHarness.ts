/**
 * A real editor view for unit tests, driven the way the writer drives it: keys go through the
 * editor's key bindings and typed text through its input handlers. The cursor is written as "|".
 */
import { Compartment, EditorState } from "@codemirror/state";
import { EditorView, runScopeHandlers } from "@codemirror/view";
import { editorExtensions } from "../editorExtensions";
import { setCueWaiting } from "../typing/cueWaiting";

export interface HarnessOptions {
  screenplayTypingEnabled?: boolean;
  screenplayLayoutEnabled?: boolean;
  readOnly?: boolean;
  onManualSave?: () => void;
}

const views: EditorView[] = [];

export function mountEditor(textWithCursor: string, options: HarnessOptions = {}): EditorView {
  const cursor = textWithCursor.indexOf("|");
  const doc = cursor < 0 ? textWithCursor : textWithCursor.slice(0, cursor) + textWithCursor.slice(cursor + 1);
  const parent = document.createElement("div");
  document.body.append(parent);
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc,
      selection: { anchor: cursor < 0 ? doc.length : cursor },
      extensions: editorExtensions(
        { typing: new Compartment(), layout: new Compartment(), readOnly: new Compartment() },
        {
          screenplayTypingEnabled: options.screenplayTypingEnabled ?? true,
          screenplayLayoutEnabled: options.screenplayLayoutEnabled ?? true,
          readOnly: options.readOnly ?? false,
          placeholder: "Start writing your screenplay...",
          ariaLabel: "Screenplay editor",
          onManualSave: options.onManualSave ?? (() => {}),
          onUpdate: () => {},
        },
      ),
    }),
  });
  views.push(view);
  return view;
}

export function destroyEditors(): void {
  for (const view of views.splice(0)) {
    view.dom.parentElement?.remove();
    view.destroy();
  }
}

/** The document with "|" at the cursor. */
export function shown(view: EditorView): string {
  const doc = view.state.doc.toString();
  const head = view.state.selection.main.head;
  return doc.slice(0, head) + "|" + doc.slice(head);
}

/** Presses a key such as "Tab", "Shift-Tab", "Enter" or "Mod-s"; true when a binding took it. */
export function press(view: EditorView, key: string): boolean {
  const parts = key.split("-");
  const name = parts.pop()!;
  const event = new KeyboardEvent("keydown", {
    key: name,
    shiftKey: parts.includes("Shift"),
    ctrlKey: parts.includes("Mod") || parts.includes("Ctrl"),
    cancelable: true,
  });
  return runScopeHandlers(view, event, "editor");
}

/** Types text one character at a time, through the editor's input handlers. */
export function type(view: EditorView, text: string): void {
  for (const ch of text) {
    const { from, to } = view.state.selection.main;
    const insert = () => view.state.update({ changes: { from, to, insert: ch }, selection: { anchor: from + 1 } });
    const handled = view.state.facet(EditorView.inputHandler).some((handler) => handler(view, from, to, ch, insert));
    if (!handled) view.dispatch(insert());
  }
}

export function setWaiting(view: EditorView, line: number | null): void {
  view.dispatch({ effects: setCueWaiting.of(line) });
}
