import { act, cleanup, render } from "@testing-library/react";
import { EditorView } from "@codemirror/view";
import { createRef } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ScreenplayEditor, type ScreenplayEditorHandle, type ScreenplayEditorProps } from "./ScreenplayEditor";
import { press, type } from "./testing/editorHarness";

afterEach(cleanup);

function mount(props: Partial<ScreenplayEditorProps> & { value: string }) {
  const ref = createRef<ScreenplayEditorHandle>();
  const onChange = vi.fn();
  const onHistoryChange = vi.fn();
  const all = { onChange, onHistoryChange, ...props };
  const result = render(<ScreenplayEditor ref={ref} {...all} />);
  const view = EditorView.findFromDOM(result.container.querySelector(".cm-editor") as HTMLElement)!;
  const rerender = (next: Partial<ScreenplayEditorProps>) =>
    result.rerender(<ScreenplayEditor ref={ref} {...all} {...next} />);
  return { ref, view, onChange, onHistoryChange, container: result.container, rerender };
}

/** The classes of each rendered line, without CodeMirror's own "cm-line". */
function lineClasses(container: HTMLElement): string[] {
  return [...container.querySelectorAll(".cm-line")].map((line) =>
    [...line.classList].filter((c) => c !== "cm-line").join(" "),
  );
}

describe("ScreenplayEditor", () => {
  it("renders the shell with its theme and, in fit width, the column variable", () => {
    const { container, rerender } = mount({ value: "", theme: "paper" });
    const shell = container.querySelector('[data-testid="writer-cm6-shell"]') as HTMLElement;
    expect(shell.className).toBe("writer-cm6-shell writer-fountain-theme");
    expect(shell.dataset.theme).toBe("paper");
    expect(shell.querySelector(".writer-cm6-host .cm-editor")).not.toBeNull();
    expect(shell.querySelector(".writer-cm6-ssr")).toBeNull();
    rerender({ fitWidth: true });
    expect(shell.classList.contains("writer-cm6-shell--fit")).toBe(true);
    expect(shell.style.getPropertyValue("--writer-fit-columns")).toBe("60");
  });

  it("Fit width, switched either way, brings the caret's line back into view as the lines change size", () => {
    const { view, rerender } = mount({ value: "He waits.\n".repeat(300) });
    act(() => view.dispatch({ selection: { anchor: 2_000 } }));
    const dispatched = vi.spyOn(view, "dispatch");
    for (const fitWidth of [true, false]) {
      dispatched.mockClear();
      rerender({ fitWidth });
      expect(dispatched.mock.calls.some(([spec]) => (spec as { scrollIntoView?: boolean }).scrollIntoView === true)).toBe(true);
    }
    expect(view.state.selection.main.head).toBe(2_000);
  });

  it("styles every line by its element", () => {
    const { container } = mount({
      value: "INT. HOUSE - DAY\n\nJOHN\n(beat)\nHello.\n\nCUT TO:\n\n# ACT TWO\n= a synopsis\n[[a note]]\n~la la\n/* cut */\nHe runs.",
    });
    expect(lineClasses(container)).toEqual([
      "cm-scene-heading",
      "cm-empty",
      "cm-character",
      "cm-parenthetical",
      "cm-dialogue",
      "cm-empty",
      "cm-transition",
      "cm-empty",
      "cm-section",
      "cm-synopsis",
      "cm-note",
      "cm-lyrics",
      "cm-boneyard",
      "cm-action",
    ]);
  });

  it("a lone cue follows the cursor: a cue while on it, action once the cursor is two lines away", () => {
    const { ref, container } = mount({ value: "He waits.\n\nJOHN\n\nShe sits." });
    act(() => ref.current!.setCursor(13));
    expect(lineClasses(container)[2]).toBe("cm-character");
    act(() => ref.current!.setCursor(0));
    expect(lineClasses(container)[2]).toBe("cm-action");
  });

  it("marks the title page only when the first line is a title key", () => {
    expect(lineClasses(mount({ value: "Title: Night Shift\nAuthor: Ann\n\nFADE IN:" }).container).map((c) => c.includes("cm-title-page"))).toEqual([
      true,
      true,
      false,
      false,
    ]);
    cleanup();
    expect(mount({ value: "Hello: world\nAuthor: Ann" }).container.querySelector(".cm-title-page")).toBeNull();
  });

  it("lays the page out with the screenplay columns and numbers the scenes", () => {
    const { container, rerender } = mount({ value: "INT. A - DAY\n\nEXT. B - NIGHT" });
    const editor = container.querySelector(".cm-editor") as HTMLElement;
    expect(editor.classList.contains("cm-screenplay-layout")).toBe(true);
    expect(editor.style.getPropertyValue("--screenplay-dialogue-left")).toBe("16.667%");
    expect(editor.style.getPropertyValue("--screenplay-parenthetical-right")).toBe("40.000%");
    expect(editor.style.getPropertyValue("--screenplay-character-left")).toBe("36.667%");
    expect(editor.style.getPropertyValue("--screenplay-character-right")).toBe("0.000%");
    const numbers = [...container.querySelectorAll(".cm-scene-gutter .cm-gutterElement")].map((e) => e.textContent);
    expect(numbers).toContain("1");
    expect(numbers).toContain("2");
    rerender({ screenplayLayoutEnabled: false });
    expect(editor.classList.contains("cm-screenplay-layout")).toBe(false);
    expect(container.querySelector(".cm-scene-gutter")).toBeNull();
  });

  it("reports text, cursor and when the change was made on every change, and the history state", () => {
    const { view, onChange, onHistoryChange, ref } = mount({ value: "Hi" });
    act(() => ref.current!.setCursor(2));
    expect(onChange).toHaveBeenLastCalledWith("Hi", 2, undefined); // a cursor move changes no text
    const before = Date.now();
    act(() => type(view, "!"));
    expect(onChange).toHaveBeenLastCalledWith("Hi!", 3, expect.any(Number));
    const typedAt = onChange.mock.lastCall![2] as number;
    expect(typedAt).toBeGreaterThanOrEqual(before);
    expect(typedAt).toBeLessThanOrEqual(Date.now());
    expect(onHistoryChange).toHaveBeenLastCalledWith({ canUndo: true, canRedo: false });
    act(() => ref.current!.undo());
    expect(onChange).toHaveBeenLastCalledWith("Hi", 2, expect.any(Number));
    expect(ref.current!.getHistoryState()).toEqual({ canUndo: false, canRedo: true });
    act(() => ref.current!.redo());
    expect(view.state.doc.toString()).toBe("Hi!");
  });

  it("an echo of one of its own recent texts is ignored; a new value replaces the text and can be undone", () => {
    const { view, rerender, ref } = mount({ value: "" });
    act(() => type(view, "abc"));
    rerender({ value: "ab" }); // the owner lags one keystroke behind
    expect(view.state.doc.toString()).toBe("abc");
    rerender({ value: "From the file." });
    expect(view.state.doc.toString()).toBe("From the file.");
    act(() => ref.current!.undo());
    expect(view.state.doc.toString()).toBe("abc");
  });

  it("replaceDocument puts a new text in place that cannot be undone past", () => {
    const { view, ref, onChange } = mount({ value: "old" });
    act(() => type(view, "er"));
    act(() => ref.current!.replaceDocument("A new script.", 99, { allowWhileReadOnly: true }));
    expect(view.state.doc.toString()).toBe("A new script.");
    expect(ref.current!.getCursor()).toBe(13);
    expect(onChange).toHaveBeenLastCalledWith("A new script.", 13);
    expect(ref.current!.getHistoryState()).toEqual({ canUndo: false, canRedo: false });
  });

  it("read-only refuses every edit but shows a new value from the owner", () => {
    const { view, ref, rerender } = mount({ value: "He waits.", readOnly: true });
    act(() => {
      view.dispatch({ selection: { anchor: 9 } });
      type(view, "x");
      press(view, "Tab");
      press(view, "Enter");
    });
    expect(view.state.doc.toString()).toBe("He waits.");
    expect(view.contentDOM.getAttribute("aria-readonly")).toBe("true");
    expect(view.contentDOM.getAttribute("tabindex")).toBe("0");
    act(() => ref.current!.replaceDocument("ignored"));
    expect(view.state.doc.toString()).toBe("He waits.");
    rerender({ value: "A newer text." });
    expect(view.state.doc.toString()).toBe("A newer text.");
    rerender({ readOnly: false, value: "A newer text." });
    act(() => type(view, "x"));
    expect(view.state.doc.toString()).toBe("A newer text.x");
  });

  it("Mod-S saves and is never passed on, even without a save callback", () => {
    const onManualSave = vi.fn();
    const first = mount({ value: "", onManualSave });
    expect(press(first.view, "Mod-s")).toBe(true);
    expect(onManualSave).toHaveBeenCalledTimes(1);
    cleanup();
    const second = mount({ value: "" });
    expect(press(second.view, "Mod-s")).toBe(true);
  });

  it("jumpToLine and setCursor clamp to the document", () => {
    const { ref } = mount({ value: "one\ntwo\nthree" });
    act(() => ref.current!.jumpToLine(2, { focus: false }));
    expect(ref.current!.getCursor()).toBe(4);
    act(() => ref.current!.jumpToLine(99, { focus: false }));
    expect(ref.current!.getCursor()).toBe(8);
    act(() => ref.current!.jumpToLine(0, { focus: false }));
    expect(ref.current!.getCursor()).toBe(0);
    act(() => ref.current!.setCursor(500));
    expect(ref.current!.getCursor()).toBe(13);
    act(() => ref.current!.setCursor(-3));
    expect(ref.current!.getCursor()).toBe(0);
  });

  it("the text area carries its label and keeps the web view's spell checker off", () => {
    const { view } = mount({ value: "", ariaLabel: "Script" });
    expect(view.contentDOM.getAttribute("aria-label")).toBe("Script");
    expect(view.contentDOM.getAttribute("spellcheck")).toBe("false");
  });
});
