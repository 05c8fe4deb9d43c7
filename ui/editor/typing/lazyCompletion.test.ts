import { completionKeymap, completionStatus, currentCompletions } from "@codemirror/autocomplete";
import { keymap, type EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it, vi } from "vitest";

// A hang guard, not a speed check: on a loaded machine a module takes seconds to load.
const MODULE_LOAD = { timeout: 30_000 };

/** A fresh editor module graph: the completion is not loaded yet. */
async function freshEditors() {
  vi.resetModules();
  return import("../testing/editorHarness");
}

let destroy: () => void = () => undefined;
afterEach(() => destroy());

const SCRIPT = "INT. KITCHEN - NIGHT\n\nJOHN\nHello.\n\nMARY\nHi.\n\n";
const hasCompletion = (view: EditorView) => view.state.facet(keymap).some((bindings) => bindings === completionKeymap);
const labels = (view: EditorView) => currentCompletions(view.state).map((c) => c.label);
const typeChar = (view: EditorView, ch: string) => {
  const at = view.state.selection.main.head;
  view.dispatch({ changes: { from: at, insert: ch }, selection: { anchor: at + 1 }, userEvent: "input.type" });
};

describe("the completion list, loaded after the first paint", () => {
  it("a Tab that starts a cue before the completion is there loads it and then opens the names", async () => {
    const { mountEditor, press, destroyEditors } = await freshEditors();
    destroy = destroyEditors;
    const view = mountEditor(`${SCRIPT}|`);
    expect(hasCompletion(view)).toBe(false);
    expect(press(view, "Tab")).toBe(true);
    await vi.waitFor(() => expect(labels(view)).toEqual(["MARY", "JOHN"]), MODULE_LOAD);
  });

  it("an editor takes the completion in once the page is idle, and typing then offers the script's names", async () => {
    const { mountEditor, destroyEditors } = await freshEditors();
    destroy = destroyEditors;
    const view = mountEditor(`${SCRIPT}|`);
    expect(hasCompletion(view)).toBe(false);
    await vi.waitFor(() => expect(hasCompletion(view)).toBe(true), MODULE_LOAD);
    expect(completionStatus(view.state)).toBeNull();
    typeChar(view, "J");
    typeChar(view, "O");
    await vi.waitFor(() => expect(labels(view)).toContain("JOHN"), MODULE_LOAD);
    const later = mountEditor(`${SCRIPT}|`);
    expect(hasCompletion(later)).toBe(true);
  });
});
