import { EditorView } from "@codemirror/view";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { useScreenplayParse } from "../editor";
import { memoryStore } from "../editor/proofreading/testing/memoryStore";
import { WriterEnvironmentProvider } from "../preferences/environment";
import type { WorkspaceMode } from "./menuTypes";
import { WriterWorkspace, type WriterWorkspaceProps } from "./WriterWorkspace";

afterEach(cleanup);

const SCRIPT = "INT. KITCHEN - NIGHT\n\nStill waiting.";
const CHECKING = "Checking QuillFrame for changes made on another computer\u2026";

interface Controls {
  setText: (text: string) => void;
  setReadOnly: (readOnly: WriterWorkspaceProps["readOnly"]) => void;
}

/** The workspace as the page root places it: its text and read-only state in the owner's hands. */
function Harness({ onControls }: { onControls: (c: Controls) => void }) {
  const [mode, setMode] = useState<WorkspaceMode>("write");
  const [text, setText] = useState(SCRIPT);
  const [readOnly, setReadOnly] = useState<WriterWorkspaceProps["readOnly"]>(undefined);
  onControls({ setText, setReadOnly });
  const parse = useScreenplayParse({ documentValue: text, cursorPosition: 0, immediate: true });
  return (
    <WriterWorkspace
      {...parse}
      mode={mode}
      onModeChange={setMode}
      documentValue={text}
      onDocumentChange={(next) => setText(next)}
      readOnly={readOnly}
      onHeldTyping={(held) => (heldNow = held)}
      versionsCta={{}}
    />
  );
}

/** What the workspace last said is typed and not in the editor (the session counts it as unsaved). */
let heldNow = "";

function mount() {
  heldNow = "";
  let controls: Controls | null = null;
  render(
    <WriterEnvironmentProvider value={{ preferences: memoryStore() }}>
      <Harness onControls={(c) => (controls = c)} />
    </WriterEnvironmentProvider>,
  );
  const view = EditorView.findFromDOM(document.querySelector(".cm-editor") as HTMLElement)!;
  return { controls: controls!, view };
}

/** Keys as the keyboard sends them to the focused element: a character, "Enter" or "Backspace". */
function typeKeys(target: Element, keys: string[]) {
  for (const key of keys) {
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
    let unhandled = false;
    act(() => {
      unhandled = target.dispatchEvent(event);
    });
    // What no handler took is typed by the browser, as into an editable element.
    const view = EditorView.findFromDOM(document.querySelector(".cm-editor") as HTMLElement)!;
    if (unhandled && view.state.facet(EditorView.editable) && key.length === 1) {
      act(() => view.dispatch(view.state.replaceSelection(key), { userEvent: "input.type" }));
    }
  }
}
const notices = () => [...document.querySelectorAll(".qf-notice p")].map((p) => p.textContent);

describe("typing while the script waits for the web service", () => {
  it("is shown over the editor as it is typed and added at the cursor when the wait ends on the same text", () => {
    const { controls, view } = mount();
    act(() => view.dispatch({ selection: { anchor: SCRIPT.length } }));
    act(() => controls.setReadOnly({ reason: CHECKING, waiting: true }));
    expect(view.contentDOM.getAttribute("contenteditable")).toBe("false");
    expect(notices()).toEqual([`${CHECKING} What you type meanwhile is kept and added when it ends.`]);
    typeKeys(view.contentDOM, ["Enter", "d", "e", "x", "Backspace", "f"]);
    expect(view.state.doc.toString()).toBe(SCRIPT);
    expect(notices()).toEqual([`${CHECKING} Kept to add when it ends: \u201c \u21b5 def\u201d`]);
    expect(heldNow).toBe("\ndef");
    // A shortcut is not typing: it goes on as before and holds nothing.
    act(() => {
      view.contentDOM.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true, bubbles: true, cancelable: true }));
    });
    expect(notices()).toEqual([`${CHECKING} Kept to add when it ends: \u201c \u21b5 def\u201d`]);

    act(() => controls.setReadOnly(undefined));
    expect(view.state.doc.toString()).toBe(`${SCRIPT}\ndef`);
    expect(notices()).toEqual([]);
    expect(view.state.selection.main.head).toBe(SCRIPT.length + 4);
    expect(heldNow).toBe("");
  });

  it("is kept in a notice when another text arrived meanwhile, and added only when the writer asks", () => {
    const { controls, view } = mount();
    const theirs = `${SCRIPT}\n\nEXT. YARD - DAY\n`;
    act(() => controls.setReadOnly({ reason: CHECKING, waiting: true }));
    typeKeys(view.contentDOM, ["h", "i"]);
    act(() => {
      controls.setText(theirs);
      controls.setReadOnly(undefined);
    });
    expect(view.state.doc.toString()).toBe(theirs);
    expect(notices()).toEqual(["The script changed while QuillFrame was checked, so what you typed meanwhile was not added: \u201chi\u201d"]);
    // Kept in the notice, it is still the writer's unsaved typing.
    expect(heldNow).toBe("hi");
    act(() => view.dispatch({ selection: { anchor: 0 } }));
    fireEvent.click(screen.getByRole("button", { name: "Add it at the cursor" }));
    expect(view.state.doc.toString()).toBe(`hi${theirs}`);
    expect(notices()).toEqual([]);
    expect(heldNow).toBe("");
  });

  it("while another computer edits, nothing is held: keys are refused as before", () => {
    const { controls, view } = mount();
    act(() => controls.setReadOnly({ reason: "Being edited on Laptop. Take over to change this." }));
    typeKeys(view.contentDOM, ["a"]);
    act(() => controls.setReadOnly(undefined));
    expect(view.state.doc.toString()).toBe(SCRIPT);
    expect(notices()).toEqual([]);
  });
});

describe("the toolbar hands the keys back to the text", () => {
  it.each([
    ["Read, then Write", ["Read", "Write"]],
    ["Write while writing", ["Write"]],
    ["the scene list's toggle", ["Toggle scene list"]],
  ])("after %s the next Enter breaks the line", (_what, buttons) => {
    const { view } = mount();
    act(() => view.dispatch({ selection: { anchor: SCRIPT.length } }));
    for (const name of buttons) {
      const button = screen.getByRole("button", { name });
      act(() => button.focus());
      fireEvent.click(button);
    }
    expect(document.activeElement).toBe(view.contentDOM);
  });

  it("Read keeps the keys away from the hidden editor", () => {
    const { view } = mount();
    const read = screen.getByRole("button", { name: "Read" });
    act(() => read.focus());
    fireEvent.click(read);
    expect(document.activeElement).not.toBe(view.contentDOM);
  });
});
