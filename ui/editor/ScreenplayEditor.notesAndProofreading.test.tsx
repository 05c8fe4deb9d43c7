import { act, cleanup, render } from "@testing-library/react";
import { diagnosticCount } from "@codemirror/lint";
import { EditorView } from "@codemirror/view";
import { createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ScreenplayEditor, type ScreenplayEditorHandle, type ScreenplayEditorProps } from "./ScreenplayEditor";
import { FakeEngine } from "./proofreading/testing/fakeEngine";
import type { ProofreadingStatus } from "./proofreading/proofreadingStatus";

const engines: FakeEngine[] = [];
vi.mock("./proofreading/harperEngine", async (original) => ({
  ...(await original<typeof import("./proofreading/harperEngine")>()),
  pageEngineFactory: () => async () => {
    const engine = new FakeEngine();
    engines.push(engine);
    return engine;
  },
}));

beforeEach(() => {
  localStorage.clear();
  engines.length = 0;
});
afterEach(cleanup);

function mount(props: Partial<ScreenplayEditorProps> & { value: string }) {
  const ref = createRef<ScreenplayEditorHandle>();
  const statuses: ProofreadingStatus[] = [];
  const resolved: string[][] = [];
  const all: ScreenplayEditorProps = {
    onProofreadingStatusChange: (status) => statuses.push(status),
    onNoteResolutionChange: (ids) => resolved.push(ids),
    ...props,
  };
  const result = render(<ScreenplayEditor ref={ref} {...all} />);
  const view = EditorView.findFromDOM(result.container.querySelector(".cm-editor") as HTMLElement)!;
  const rerender = (next: Partial<ScreenplayEditorProps>) => result.rerender(<ScreenplayEditor ref={ref} {...all} {...next} />);
  return { ref, view, statuses, resolved, rerender };
}

const SCRIPT = "INT. HOUSE - DAY\n\nShe opens the door.\n\nThe phone rings.\n";

describe("ScreenplayEditor with notes", () => {
  it("anchors the notes it is given, reports them, and jumps to them", () => {
    const { ref, view, resolved } = mount({ value: SCRIPT, noteAnchors: [{ id: "n1", exact: "The phone rings." }, { id: "n2", exact: "Gone." }] });
    expect(resolved.at(-1)).toEqual(["n1"]);
    expect(ref.current!.jumpToNote("n1")).toBe(true);
    expect(view.state.selection.main.head).toBe(SCRIPT.indexOf("The phone"));
    expect(ref.current!.jumpToNote("n2")).toBe(false);
  });

  it("anchors the notes again when the owner replaces the text", () => {
    const notes = [{ id: "n1", exact: "She opens the door." }];
    const { rerender, resolved, ref } = mount({ value: "", noteAnchors: notes });
    expect(resolved.at(-1) ?? []).toEqual([]);
    rerender({ value: SCRIPT });
    expect(resolved.at(-1)).toEqual(["n1"]);
    act(() => ref.current!.replaceDocument("Nothing here.\n", 0));
    expect(resolved.at(-1)).toEqual([]);
  });
});

describe("ScreenplayEditor with proofreading", () => {
  // The proofreader's module loads once proofreading is first switched on and the page has painted.
  const settle = () =>
    act(async () => {
      await vi.advanceTimersByTimeAsync(300);
      await vi.dynamicImportSettled();
      await vi.advanceTimersByTimeAsync(1500);
    });
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("marks misspellings while switched on, also after replaceDocument", async () => {
    const { ref, view, statuses, rerender } = mount({ value: "I saw TEH cat and a blorf.", proofreadingEnabled: true });
    await settle();
    expect(diagnosticCount(view.state)).toBe(2);
    expect(statuses.at(-1)).toEqual({ state: "ready", count: 2 });
    act(() => ref.current!.replaceDocument("A zorp.", 0));
    await settle();
    expect(diagnosticCount(view.state)).toBe(1);
    rerender({ proofreadingEnabled: false });
    expect(diagnosticCount(view.state)).toBe(0);
    expect(statuses.at(-1)).toEqual({ state: "disabled", count: 0 });
    expect(engines).toHaveLength(1);
  });

  it("leaves the stored switch alone when it is mounted switched off", () => {
    localStorage.setItem("quillframe:writer:proofreading-enabled", "true");
    mount({ value: "teh" });
    expect(localStorage.getItem("quillframe:writer:proofreading-enabled")).toBe("true");
  });

  it("ends the engine's worker when the editor goes away", async () => {
    mount({ value: "teh", proofreadingEnabled: true });
    await settle();
    cleanup();
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(engines[0].disposed).toBe(true);
  });
});
