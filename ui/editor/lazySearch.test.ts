import { searchKeymap, searchPanelOpen } from "@codemirror/search";
import { keymap, type EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it, vi } from "vitest";

// A hang guard, not a speed check: on a loaded machine a module takes seconds to load.
const MODULE_LOAD = { timeout: 30_000 };

/** A fresh editor module graph: the search module is not taken in yet. */
async function freshEditors() {
  vi.resetModules();
  const harness = await import("./testing/editorHarness");
  const lazy = await import("./lazySearch");
  return { ...harness, ...lazy };
}

let destroy: () => void = () => undefined;
afterEach(() => destroy());

const hasRealSearch = (view: EditorView) => view.state.facet(keymap).some((bindings) => bindings === searchKeymap);
const selected = (view: EditorView) => view.state.selection.ranges.map((r) => view.state.sliceDoc(r.from, r.to));

describe("the editor's search, loaded after the first paint", () => {
  it("an editor takes the search in once the page is idle; later editors have it from their first moment", async () => {
    const { mountEditor, press, destroyEditors } = await freshEditors();
    destroy = destroyEditors;
    const view = mountEditor("INT. HOUSE - DAY\n|\n", { screenplayTypingEnabled: false });
    expect(hasRealSearch(view)).toBe(false);
    await vi.waitFor(() => expect(hasRealSearch(view)).toBe(true), MODULE_LOAD);
    const later = mountEditor("INT. HOUSE - DAY\n|\n", { screenplayTypingEnabled: false });
    expect(hasRealSearch(later)).toBe(true);
    expect(press(later, "Mod-f")).toBe(true);
    expect(searchPanelOpen(later.state)).toBe(true);
    expect(press(later, "Escape")).toBe(true);
    expect(searchPanelOpen(later.state)).toBe(false);
  });

  it("keys pressed before the module is there load it and then do their work; Escape stays free", async () => {
    const { mountEditor, press, destroyEditors } = await freshEditors();
    destroy = destroyEditors;
    const view = mountEditor("ANNA\nHello.\n\n|ANNA\nAgain.\n", { screenplayTypingEnabled: false });
    expect(press(view, "Escape")).toBe(false);
    expect(press(view, "Mod-f")).toBe(true);
    await vi.waitFor(() => expect(searchPanelOpen(view.state)).toBe(true), MODULE_LOAD);
    expect(view.dom.querySelector<HTMLInputElement>(".cm-search input[name=search]")?.placeholder).toBe("Find");
    expect(hasRealSearch(view)).toBe(true);

    const { mountEditor: mountFresh, press: pressFresh, destroyEditors: destroyFresh } = await freshEditors();
    destroy = () => {
      destroyEditors();
      destroyFresh();
    };
    const other = mountFresh("ANNA\nHello.\n\nAN|NA\nAgain.\n", { screenplayTypingEnabled: false });
    expect(pressFresh(other, "Mod-d")).toBe(true);
    await vi.waitFor(() => expect(selected(other)).toEqual(["ANNA"]), MODULE_LOAD);
  });
});
