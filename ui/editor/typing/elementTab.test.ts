import { afterEach, describe, expect, it } from "vitest";
import { waitingLine } from "./cueWaiting";
import { destroyEditors, mountEditor, press, shown, type } from "../testing/editorHarness";

afterEach(destroyEditors);

type Step = [key: string, expected: string];

// Each row: the document with the cursor, then the keys pressed and the document after each.
const CONVERSIONS: Array<[name: string, start: string, steps: Step[]]> = [
  [
    "Tab cycles action, cue, heading, transition, action, adding the blank lines Fountain needs",
    "He waits.\njohn walks in|",
    [
      ["Tab", "He waits.\n\nJOHN WALKS IN|"],
      ["Tab", "He waits.\n\n.JOHN WALKS IN|"],
      ["Tab", "He waits.\n\n> JOHN WALKS IN|"],
      ["Tab", "He waits.\n\n!JOHN WALKS IN|"],
      ["Tab", "He waits.\n\nJOHN WALKS IN|"],
    ],
  ],
  [
    "a heading or transition gets a blank line after it when the next line has text",
    "He waits.\njohn walks in|\nShe sits.",
    [
      ["Tab", "He waits.\n\nJOHN WALKS IN|\nShe sits."],
      ["Tab", "He waits.\n\n.JOHN WALKS IN|\n\nShe sits."],
      ["Tab", "He waits.\n\n> JOHN WALKS IN|\n\nShe sits."],
    ],
  ],
  ["Shift-Tab on action goes to transition first", "john walks in|", [["Shift-Tab", "> JOHN WALKS IN|"]]],
  [
    "Shift-Tab runs the cycle backwards",
    "> JOHN WALKS IN|",
    [
      ["Shift-Tab", ".JOHN WALKS IN|"],
      ["Shift-Tab", "JOHN WALKS IN|"],
      ["Shift-Tab", "!JOHN WALKS IN|"],
    ],
  ],
  ["a heading becomes a forced transition", "INT. HOUSE - DAY|", [["Tab", "> INT. HOUSE - DAY|"]]],
  ["Tab on a dual cue drops the marker", "\nBOB ^|\nHi.", [["Tab", "\n.BOB|\n\nHi."]]],
  [
    "dialogue and parenthetical turn into each other without blank lines",
    "JOHN\nHello there.|",
    [
      ["Tab", "JOHN\n(Hello there.)|"],
      ["Tab", "JOHN\nHello there.|"],
    ],
  ],
  ["a parenthetical loses its brackets", "JOHN\n(beat)|\nHi.", [["Tab", "JOHN\nbeat|\nHi."]]],
  ["the cursor goes to the end of the converted text", "jo|hn walks in", [["Tab", "JOHN WALKS IN|"]]],
  ["a section is not converted", "# ACT ONE|", [["Tab", "# ACT ONE|"]]],
  ["a note is not converted", "[[call the office]]|", [["Tab", "[[call the office]]|"]]],
];

describe("Tab and Shift-Tab", () => {
  it.each(CONVERSIONS)("%s", (_name, start, steps) => {
    const view = mountEditor(start);
    for (const [key, expected] of steps) {
      expect(press(view, key)).toBe(true);
      expect(shown(view)).toBe(expected);
    }
  });

  it("indents and unindents the selected lines when the selection spans lines", () => {
    const view = mountEditor("He waits.\nShe sits.");
    view.dispatch({ selection: { anchor: 0, head: view.state.doc.length } });
    press(view, "Tab");
    expect(view.state.doc.toString()).toBe("  He waits.\n  She sits.");
    press(view, "Shift-Tab");
    expect(view.state.doc.toString()).toBe("He waits.\nShe sits.");
  });

  it("Tab on a blank line starts a cue: placeholder, capitals, then Enter makes the cue", () => {
    const view = mountEditor("He waits.\n|");
    press(view, "Tab");
    expect(waitingLine(view.state)).toBe(2);
    expect(view.dom.querySelector(".cm-cue-placeholder")?.textContent).toBe("CHARACTER");
    type(view, "jo");
    expect(shown(view)).toBe("He waits.\nJO|");
    expect(view.dom.querySelector(".cm-cue-placeholder")).toBeNull();
    press(view, "Enter");
    expect(shown(view)).toBe("He waits.\n\nJO\n|");
    expect(waitingLine(view.state)).toBeNull();
  });

  it("Tab again, or Shift-Tab, on the waiting line stops waiting", () => {
    for (const key of ["Tab", "Shift-Tab"]) {
      const view = mountEditor("\n|");
      press(view, "Tab");
      expect(waitingLine(view.state)).toBe(2);
      press(view, key);
      expect(waitingLine(view.state)).toBeNull();
      expect(shown(view)).toBe("\n|");
    }
  });

  it("the waiting state ends when the cursor leaves the line", () => {
    const view = mountEditor("He waits.\n|");
    press(view, "Tab");
    view.dispatch({ selection: { anchor: 0 } });
    expect(waitingLine(view.state)).toBeNull();
  });

  it("Tab on a blank line inside a boneyard does nothing", () => {
    const view = mountEditor("/* cut\n|\n*/");
    expect(press(view, "Tab")).toBe(true);
    expect(waitingLine(view.state)).toBeNull();
  });

  it("with typing aids off, Tab indents by two blanks", () => {
    const view = mountEditor("john walks in|", { screenplayTypingEnabled: false });
    press(view, "Tab");
    expect(view.state.doc.toString()).toBe("  john walks in");
  });

  it("read-only refuses conversions", () => {
    const view = mountEditor("john walks in|", { readOnly: true });
    press(view, "Tab");
    press(view, "Enter");
    expect(view.state.doc.toString()).toBe("john walks in");
  });
});
