import { EditorSelection, EditorState, type TransactionSpec } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import nightShift from "../screenplay/fixtures/night-shift.fountain?raw";
import { generateScript } from "../../tools/bench/model-script";
import { classificationPace, classifyMore, isFullyClassified, lineKinds, lineKindsField } from "./elementStyling";
import { classifyDocument } from "./textModel";

// Lone cues, dual markers, boneyards that open, close and reopen, forced elements, title lines.
const TRICKY = [
  "Title: Edge",
  "",
  "JOHN",
  "",
  "MARY ^",
  "Hi.",
  "/* cut",
  "/*/",
  "still cut */",
  "@mcclane",
  "(beat)",
  "IN",
  "",
  "THE END",
  "",
  "JOHN\tDOE",
  "",
  "[[a note",
  "  ",
  "over lines]]",
  "JOHN",
  "Hi.",
  "  ",
  "RENÉE (on the radio)",
  "",
  "She waits [[ never closed",
  "BOB",
  "~La la",
  "[[a]] [[b",
  "  ",
  "c]] d",
].join("\n");

const FIXTURES = { "night shift": nightShift, "generated script": generateScript(2), tricky: TRICKY };

// Pieces that change classification: cues, blanks, boneyard and note marks, headings, forced marks.
const PIECES = ["\n", "\n\n", "\t", "JOHN", "(beat)", "/*", "*/", "/* x */", "INT. HOUSE - DAY", "@", "^", "~", ">", ".", "a", "Hi.", " ", "I", "[[", "]]", "\n  \n"];

/** A small seeded generator (mulberry32), so a failure replays. */
function random(seed: number) {
  let a = seed;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function randomStep(state: EditorState, next: () => number): TransactionSpec {
  const length = state.doc.length;
  const at = () => Math.floor(next() * (length + 1));
  const piece = () => PIECES[Math.floor(next() * PIECES.length)];
  const roll = next();
  if (roll < 0.3) return { selection: { anchor: at() } };
  if (roll < 0.4) {
    // A line up or down, as the arrow keys move.
    const line = state.doc.lineAt(state.selection.main.head).number + (next() < 0.5 ? -1 : 1);
    if (line < 1 || line > state.doc.lines) return { selection: { anchor: 0 } };
    return { selection: { anchor: state.doc.line(line).from } };
  }
  if (roll < 0.6) {
    const head = state.selection.main.head;
    const insert = piece();
    return { changes: { from: head, insert }, selection: { anchor: head + insert.length } };
  }
  if (roll < 0.75) {
    const from = at();
    const to = Math.min(length, from + Math.floor(next() * 40));
    return { changes: { from, to, insert: next() < 0.5 ? "" : piece() } };
  }
  if (roll < 0.85) {
    // Two changes in one transaction, as a replace-all does.
    const [a, b] = [at(), at()].sort((x, y) => x - y);
    return { changes: [{ from: a, insert: piece() }, { from: b, to: Math.min(length, b + 3), insert: piece() }] };
  }
  if (roll < 0.9) return { changes: { from: 0, to: length, insert: state.doc.toString() } };
  return { selection: EditorSelection.cursor(at()), changes: { from: at(), insert: piece() } };
}

function wholeDocument(state: EditorState) {
  return classifyDocument(state.doc.toJSON(), state.doc.lineAt(state.selection.main.head).number - 1);
}

describe("incremental element styling", () => {
  it.each(Object.entries(FIXTURES))("equals the whole-document classification after random edits and moves: %s", (_name, text) => {
    for (const seed of [1, 2, 3]) {
      const next = random(seed);
      let state = EditorState.create({ doc: text, extensions: [lineKindsField] });
      expect(lineKinds(state)).toEqual(wholeDocument(state));
      for (let step = 0; step < 300; step++) {
        const transaction = randomStep(state, next);
        const before = lineKinds(state);
        state = state.update(transaction).state;
        const expected = wholeDocument(state);
        const kinds = lineKinds(state);
        if (JSON.stringify(kinds) !== JSON.stringify(expected)) {
          throw new Error(`seed ${seed}, step ${step}: ${JSON.stringify(transaction)}\n${state.doc.toString()}`);
        }
        // An unchanged classification keeps its list, so nothing is redrawn.
        if (JSON.stringify(before) === JSON.stringify(kinds)) expect(kinds).toBe(before);
      }
    }
  });


  it("re-decides the lone cue the cursor leaves when an edit elsewhere moves it", () => {
    const doc = "Rain.\n\nJOHN\n\nShe waits.";
    let state = EditorState.create({ doc, selection: { anchor: doc.indexOf("JOHN") + 4 }, extensions: [lineKindsField] });
    expect(lineKinds(state)[2]).toBe("character");
    state = state.update({ changes: { from: doc.length, insert: " Still." }, selection: { anchor: 0 } }).state;
    expect(lineKinds(state)).toEqual(["action", "empty", "action", "empty", "action"]);
  });

  it("follows the cursor onto and off a lone cue holding a tab", () => {
    const doc = "Rain.\n\nJOHN\tDOE\n\nShe waits.";
    let state = EditorState.create({ doc, extensions: [lineKindsField] });
    expect(lineKinds(state)[2]).toBe("action");
    state = state.update({ selection: { anchor: doc.indexOf("DOE") } }).state;
    expect(lineKinds(state)).toEqual(wholeDocument(state));
    expect(lineKinds(state)[2]).toBe("character");
    state = state.update({ selection: { anchor: 0 } }).state;
    expect(lineKinds(state)[2]).toBe("action");
  });
});

describe("a long script classified in slices", () => {
  // Tiny slices, so that a fixture stands for a long script: a few lines at once, the rest later.
  const pace = classificationPace.of({ eagerLines: 4, sliceLines: 5 });

  function expectClassifiedPartAsWhole(state: EditorState, what: string) {
    const { upTo } = state.field(lineKindsField);
    const expected = wholeDocument(state).slice(0, upTo);
    if (JSON.stringify(lineKinds(state).slice(0, upTo)) !== JSON.stringify(expected)) throw new Error(what);
  }

  function finish(state: EditorState): EditorState {
    for (let slice = 0; !isFullyClassified(state); slice++) {
      if (slice > state.doc.lines) throw new Error("the slices do not finish");
      state = state.update({ effects: classifyMore.of(null) }).state;
    }
    return state;
  }

  it.each(Object.entries(FIXTURES))("classifies the top first and ends with the whole-document classification: %s", (_name, text) => {
    let state = EditorState.create({ doc: text, extensions: [lineKindsField, pace] });
    expect(state.field(lineKindsField).upTo).toBe(Math.min(4, state.doc.lines));
    expectClassifiedPartAsWhole(state, "at the start");
    state = finish(state);
    expect(lineKinds(state)).toEqual(wholeDocument(state));
  });

  it.each(Object.entries(FIXTURES))("stays right through edits and moves made before the slices are done: %s", (_name, text) => {
    for (const seed of [1, 2, 3]) {
      const next = random(seed);
      let state = EditorState.create({ doc: text, extensions: [lineKindsField, pace] });
      for (let step = 0; step < 200; step++) {
        const transaction = randomStep(state, next);
        state = state.update(transaction, step % 7 === 0 ? { effects: classifyMore.of(null) } : {}).state;
        const where = `seed ${seed}, step ${step}: ${JSON.stringify(transaction)}`;
        expectClassifiedPartAsWhole(state, where);
        // The cursor's line is classified at once, whatever is still waiting.
        const cursorLine = state.doc.lineAt(state.selection.main.head).number;
        expect(state.field(lineKindsField).upTo, where).toBeGreaterThanOrEqual(Math.min(cursorLine + 1, state.doc.lines));
        if (step % 50 === 49) {
          state = finish(state);
          expect(lineKinds(state), where).toEqual(wholeDocument(state));
          state = EditorState.create({ doc: state.doc, selection: state.selection, extensions: [lineKindsField, pace] });
        }
      }
    }
  });
});
