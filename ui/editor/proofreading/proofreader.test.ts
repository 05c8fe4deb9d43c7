import { diagnosticCount, forEachDiagnostic, type Diagnostic } from "@codemirror/lint";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createProofreader, LINT_DELAY_MS, type Proofreader } from "./proofreader";
import { PROOFREADING_DICTIONARY_KEY, PROOFREADING_ENABLED_KEY } from "./proofreadingPreferences";
import type { ProofreadingStatus } from "./proofreadingStatus";
import { FAKE_WORDS, FakeEngine } from "./testing/fakeEngine";
import { memoryStore } from "./testing/memoryStore";

let engine: FakeEngine;
let store: ReturnType<typeof memoryStore>;
let proofreader: Proofreader;
let view: EditorView;
let statuses: ProofreadingStatus[];

function mount(doc: string, factory = async () => engine) {
  store = memoryStore();
  proofreader = createProofreader(store, { factory });
  statuses = [];
  proofreader.setStatusListener((status) => statuses.push(status));
  view = new EditorView({
    parent: document.body.appendChild(document.createElement("div")),
    state: EditorState.create({ doc, extensions: proofreader.extension }),
  });
}

function marks(): Array<[string, string[]]> {
  const found: Array<[string, string[]]> = [];
  forEachDiagnostic(view.state, (d: Diagnostic, from, to) =>
    found.push([view.state.sliceDoc(from, to), (d.actions ?? []).map((a) => a.name)]),
  );
  return found;
}

function apply(word: string, action: string) {
  forEachDiagnostic(view.state, (d, from, to) => {
    if (view.state.sliceDoc(from, to) === word) d.actions?.find((a) => a.name === action)?.apply(view, from, to);
  });
}

const settle = () => vi.advanceTimersByTimeAsync(LINT_DELAY_MS * 2);

beforeEach(() => {
  vi.useFakeTimers();
  engine = new FakeEngine();
});
afterEach(async () => {
  view.destroy();
  await proofreader.dispose();
  vi.useRealTimers();
});

describe("the proofreader", () => {
  test("a typo in capitals gets one mark offering the correction in capitals", async () => {
    mount("I saw TEH cat.");
    proofreader.setEnabled(true, view);
    await settle();
    expect(marks()).toEqual([["TEH", ["Replace with “THE”", "Ignore once", "Add to dictionary"]]]);
    expect(statuses[0]).toEqual({ state: "downloading", count: 0 });
    expect(statuses.at(-1)).toEqual({ state: "ready", count: 1 });
    // The switch belongs to its owner: switching the editor leaves the stored setting alone.
    expect(store.data[PROOFREADING_ENABLED_KEY]).toBeUndefined();
    apply("TEH", "Replace with “THE”");
    expect(view.state.doc.toString()).toBe("I saw THE cat.");
  });

  test("cues, notes and the title page are never marked", async () => {
    mount("Title: Blorf\nAuthor: Zorp\n\nINT. HOUSE - DAY\n\nBLORF\nI saw teh cat. [[zorp]]\n");
    proofreader.setEnabled(true, view);
    await settle();
    expect(marks().map(([word]) => word)).toEqual(["teh"]);
  });

  test("the script's own names and the suffixes of numbers are not marked; other words still are", async () => {
    // The engine splits "30s" at the digits and offers "so" for the "s"; it does not know the names.
    engine = new FakeEngine({
      ...FAKE_WORDS,
      s: { kind: "Spelling", suggestions: ["so"] },
      th: { kind: "Spelling", suggestions: ["the"] },
      mara: { kind: "Spelling", suggestions: ["mare"] },
      kessler: { kind: "Spelling", suggestions: ["kestrel"] },
    });
    mount("INT. HALL - DAY\n\nMARA (30s) waits. Mara's coat is from the 1970s, the 5th one. Kessler and teh blorf.\n\nMARA (V.O.)\nHello.\n");
    proofreader.setEnabled(true, view);
    await settle();
    expect(marks().map(([word]) => word)).toEqual(["Kessler", "teh", "blorf"]);
  });

  test("Add to dictionary stores the word, gives the engine the whole list, and the mark goes", async () => {
    mount("A blorf and a zorp.");
    proofreader.setEnabled(true, view);
    await settle();
    apply("blorf", "Add to dictionary");
    await settle();
    expect(JSON.parse(store.data[PROOFREADING_DICTIONARY_KEY])).toEqual(["blorf"]);
    expect(engine.imported.slice(-1)).toEqual(["blorf"]);
    expect(marks().map(([word]) => word)).toEqual(["zorp"]);
    expect(statuses).toContainEqual({ state: "feedback", count: 0, feedback: "Added “blorf” to dictionary" });
  });

  test("a failure while adding a word gives the error status; the word stays stored", async () => {
    mount("A blorf.");
    proofreader.setEnabled(true, view);
    await settle();
    engine.importWords = async () => {
      throw new Error("worker gone");
    };
    apply("blorf", "Add to dictionary");
    await settle();
    expect(statuses.at(-1)).toEqual({ state: "error", count: 0 });
    expect(JSON.parse(store.data[PROOFREADING_DICTIONARY_KEY])).toEqual(["blorf"]);
  });

  test("Ignore once hides the finding until an edit before it moves it", async () => {
    mount("A blorf here.");
    proofreader.setEnabled(true, view);
    await settle();
    apply("blorf", "Ignore once");
    await settle();
    expect(marks()).toEqual([]);
    expect(statuses).toContainEqual({ state: "feedback", count: 0, feedback: "Ignored “blorf” once" });
    view.dispatch({ changes: { from: 0, insert: "Then " } });
    await settle();
    expect(marks().map(([word]) => word)).toEqual(["blorf"]);
  });

  test("switching off removes every mark and reports disabled, also with a run pending", async () => {
    mount("teh blorf");
    proofreader.setEnabled(true, view);
    await settle();
    expect(diagnosticCount(view.state)).toBe(2);
    proofreader.setEnabled(false, view);
    expect(diagnosticCount(view.state)).toBe(0);
    expect(statuses.at(-1)).toEqual({ state: "disabled", count: 0 });

    let release!: () => void;
    engine.gate = new Promise((resolve) => (release = resolve));
    proofreader.setEnabled(true, view);
    await vi.advanceTimersByTimeAsync(10);
    proofreader.setEnabled(false, view);
    release();
    await settle();
    expect(diagnosticCount(view.state)).toBe(0);
    expect(statuses.at(-1)).toEqual({ state: "disabled", count: 0 });
  });

  test("of overlapping runs only the newest result counts", async () => {
    mount("teh");
    let release!: () => void;
    engine.gate = new Promise((resolve) => (release = resolve));
    proofreader.setEnabled(true, view);
    await vi.advanceTimersByTimeAsync(10);
    view.dispatch({ changes: { from: 3, insert: " blorf" } });
    release();
    engine.gate = Promise.resolve();
    await settle();
    expect(marks().map(([word]) => word)).toEqual(["teh", "blorf"]);
    expect(engine.texts).toEqual(["teh", "teh blorf"]);
    expect(statuses.at(-1)).toEqual({ state: "ready", count: 2 });
  });

  test("an engine that cannot load reports the check unavailable and marks nothing", async () => {
    mount("teh", async () => {
      throw new Error("Proofreading model request failed: HTTP 404");
    });
    proofreader.setEnabled(true, view);
    await settle();
    expect(diagnosticCount(view.state)).toBe(0);
    expect(statuses.at(-1)).toEqual({ state: "error", count: 0 });
  });

  test("next and previous select the marks from the cursor, wrapping around", async () => {
    mount("teh one blorf two zorp");
    proofreader.setEnabled(true, view);
    await settle();
    const selected = () => view.state.sliceDoc(view.state.selection.main.from, view.state.selection.main.to);
    view.dispatch({ selection: { anchor: 5 } });
    proofreader.next(view);
    expect(selected()).toBe("blorf");
    proofreader.next(view);
    proofreader.next(view);
    expect(selected()).toBe("teh");
    proofreader.previous(view);
    expect(selected()).toBe("zorp");
    expect(proofreader.count(view)).toBe(3);
  });

  test("disposing ends the engine's worker", async () => {
    mount("teh");
    proofreader.setEnabled(true, view);
    await settle();
    await proofreader.dispose();
    expect(engine.disposed).toBe(true);
  });
});
