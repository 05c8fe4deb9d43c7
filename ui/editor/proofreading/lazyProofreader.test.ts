import { diagnosticCount } from "@codemirror/lint";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, test, vi } from "vitest";
import { createLazyProofreader } from "./lazyProofreader";
import type { ProofreadingStatus } from "./proofreadingStatus";
import { FakeEngine } from "./testing/fakeEngine";
import { memoryStore } from "./testing/memoryStore";

// A hang guard, not a speed check: on a loaded machine a module takes seconds to load.
const MODULE_LOAD = { timeout: 30_000 };

const views: EditorView[] = [];
afterEach(() => views.splice(0).forEach((view) => view.destroy()));

function mount(doc: string) {
  const factory = vi.fn(async () => new FakeEngine());
  const proofreader = createLazyProofreader(memoryStore(), { factory, engineStart: () => Promise.resolve() });
  const statuses: ProofreadingStatus[] = [];
  proofreader.setStatusListener((status) => statuses.push(status));
  const view = new EditorView({
    parent: document.body.appendChild(document.createElement("div")),
    state: EditorState.create({ doc, extensions: proofreader.extension }),
  });
  views.push(view);
  return { proofreader, view, statuses, factory };
}

describe("the proofreader loaded on first use", () => {
  test("switched on, it loads and marks; a state made afresh is marked again; off clears", async () => {
    const { proofreader, view, statuses } = mount("I saw TEH cat.");
    expect(proofreader.count(view)).toBe(0);
    expect(proofreader.next(view)).toBe(false);
    const laidOut = () => [view.dom.querySelectorAll(".cm-gutter-lint").length, view.dom.classList.contains("writer-proofreading-on")];
    // The marks' gutter holds its place while off, so that the text does not move when it is switched on
    // or when the marks come.
    expect(laidOut()).toEqual([1, false]);
    proofreader.setEnabled(true, view);
    expect(laidOut()).toEqual([1, true]);
    await vi.waitFor(() => expect(diagnosticCount(view.state)).toBe(1), MODULE_LOAD);
    expect(laidOut()).toEqual([1, true]);
    expect(proofreader.count(view)).toBe(1);
    expect(statuses.at(-1)).toEqual({ state: "ready", count: 1 });
    expect(proofreader.next(view)).toBe(true);
    expect(view.state.sliceDoc(view.state.selection.main.from, view.state.selection.main.to)).toBe("TEH");

    view.setState(EditorState.create({ doc: "A blorf and a zorp.", extensions: proofreader.extension }));
    proofreader.setEnabled(true, view);
    await vi.waitFor(() => expect(diagnosticCount(view.state)).toBe(2), MODULE_LOAD);

    proofreader.setEnabled(false, view);
    expect(diagnosticCount(view.state)).toBe(0);
    expect(laidOut()).toEqual([1, false]);
    expect(statuses.at(-1)).toEqual({ state: "disabled", count: 0 });
    await proofreader.dispose();
  });

  test("switched off before it ever loaded, it reports disabled and leaves the gutter's place empty; disposed while loading, no engine starts", async () => {
    const off = mount("teh");
    off.proofreader.setEnabled(true, off.view);
    off.proofreader.setEnabled(false, off.view);
    expect(off.statuses).toEqual([{ state: "disabled", count: 0 }]);
    expect(off.view.dom.querySelectorAll(".cm-gutter-lint")).toHaveLength(1);
    expect(off.view.dom.querySelector(".cm-gutter-lint .cm-lint-marker")).toBeNull();

    const gone = mount("teh");
    gone.proofreader.setEnabled(true, gone.view);
    await gone.proofreader.dispose();
    await vi.dynamicImportSettled();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(gone.factory).not.toHaveBeenCalled();
    expect(diagnosticCount(gone.view.state)).toBe(0);
  });
});
