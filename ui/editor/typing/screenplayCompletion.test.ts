import type { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { destroyEditors, mountEditor, press, setWaiting, shown } from "../testing/editorHarness";
import { completionsAt } from "./screenplayCompletion";

afterEach(destroyEditors);

const SCRIPT = [
  "INT. KITCHEN - NIGHT",
  "",
  "JOHN",
  "Hello.",
  "",
  "EXT. GARDEN - DAY",
  "",
  "MARY",
  "Hi.",
  "",
  "MARY",
  "Again.",
  "",
  "INT. KITCHEN - LATER",
  "",
].join("\n");

function offered(view: EditorView): string[] {
  return completionsAt(view.state).options.map((o) => (o.detail ? `${o.label} (${o.detail})` : o.label));
}

/** Chooses the option with this label, as the completion list does. */
function choose(view: EditorView, label: string): void {
  const { lineFrom, options } = completionsAt(view.state);
  const option = options.find((o) => o.label === label);
  if (!option) throw new Error(`"${label}" is not offered`);
  const from = lineFrom + option.from;
  view.dispatch({
    changes: { from, to: view.state.selection.main.head, insert: option.insert },
    selection: { anchor: from + option.insert.length },
  });
}

// The script's times, most recent first (each is used once), then the usual ones it does not use.
const TIMES = ["LATER", "DAY", "NIGHT", "CONTINUOUS", "MORNING", "EVENING", "MOMENTS LATER", "SAME"];

// The line typed after the script (cursor at its end), whether it is a waiting cue line, and what is offered.
const LISTS: Array<[name: string, line: string, waiting: boolean, expected: string[]]> = [
  ["locations after a heading prefix", "\nINT. K", false, ["KITCHEN (location)"]],
  ["every location after a bare prefix, most used first", "\nEXT. ", false, ["KITCHEN (location)", "GARDEN (location)"]],
  ["a complete location offers nothing", "\nINT. KITCHEN", false, []],
  ["times after the dash: the script's first, then the usual ones", "\nINT. KITCHEN - ", false, TIMES.map((t) => `${t} (time)`)],
  ["times starting with what is typed", "\nINT. GARDEN - M", false, ["MORNING (time)", "MOMENTS LATER (time)"]],
  ["a complete time offers nothing", "\nINT. GARDEN - NIGHT", false, []],
  ["scene-heading prefixes after a blank line", "\nin", false, ["INT. (scene heading)", "INT./EXT. (scene heading)"]],
  ["a forced heading prefix", "\n.ex", false, ["EXT. (scene heading)"]],
  ["a complete prefix offers nothing", "\nINT.", false, []],
  ["extensions after a name and an open parenthesis", "\nJOHN (", false, ["V.O.)", "O.S.)", "CONT'D)", "O.C.)"]],
  ["extensions starting with what is typed", "\nJOHN (V", false, ["V.O.)"]],
  ["a cue offers names, then transitions", "\nMA", false, ["MARY (character)", "MATCH CUT TO: (transition)"]],
  ["transitions are offered from two letters", "\nCU", false, ["CUT TO: (transition)", "CUT TO BLACK. (transition)"]],
  ["one capital letter offers nothing", "\nM", false, []],
  ["a name typed in full offers nothing", "\nMARY", false, []],
  ["the waiting line offers every name, most used first", "\n", true, ["MARY (character)", "JOHN (character)"]],
  ["the waiting line offers names only", "\nCU", true, []],
  ["a forced cue offers names only", "\n@jo", false, ["JOHN (character)"]],
  ["nothing after a line with text", "Hello there\nMA", false, []],
  ["nothing when the line starts with a blank", "\n  MA", false, []],
  ["nothing after a dual marker", "\nMARY ^", false, []],
  ["nothing in lower-case action", "\nma", false, []],
];

describe("completion lists", () => {
  it.each(LISTS)("%s", (_name, line, waiting, expected) => {
    const view = mountEditor(SCRIPT + line + "|");
    if (waiting) setWaiting(view, view.state.doc.lines);
    expect(offered(view)).toEqual(expected);
  });

  it("a name used once, on the line being typed, is not offered", () => {
    const view = mountEditor("He waits.\n\nZEKE|\nHi.");
    expect(offered(view)).toEqual([]);
  });

  it("nothing is offered when the rest of the line is not blank", () => {
    const view = mountEditor(SCRIPT + "\nINT. K|ITCHEN");
    expect(offered(view)).toEqual([]);
  });

  it("nothing inside the title page", () => {
    const view = mountEditor("Title: Night Shift\nAuthor: MA|");
    expect(offered(view)).toEqual([]);
  });

  it("choosing a location adds the dash and offers the times; choosing a time completes the heading", () => {
    const view = mountEditor(SCRIPT + "\nINT. K|");
    choose(view, "KITCHEN");
    expect(shown(view)).toBe(SCRIPT + "\nINT. KITCHEN - |");
    expect(offered(view)[0]).toBe("LATER (time)");
    choose(view, "NIGHT");
    expect(shown(view)).toBe(SCRIPT + "\nINT. KITCHEN - NIGHT|");
    expect(offered(view)).toEqual([]);
  });

  it("choosing a prefix adds a blank and offers the locations", () => {
    const view = mountEditor(SCRIPT + "\nin|");
    choose(view, "INT.");
    expect(shown(view)).toBe(SCRIPT + "\nINT. |");
    expect(offered(view)).toEqual(["KITCHEN (location)", "GARDEN (location)"]);
  });

  it("choosing a name on the waiting line, then Enter, leaves the cursor ready for dialogue", () => {
    const view = mountEditor(SCRIPT + "\n|");
    press(view, "Tab");
    choose(view, "JOHN");
    expect(shown(view)).toBe(SCRIPT + "\nJOHN|");
    press(view, "Enter");
    expect(shown(view)).toBe(SCRIPT + "\nJOHN\n|");
  });

  it("choosing an extension closes the parenthesis", () => {
    const view = mountEditor(SCRIPT + "\nJOHN (V|");
    choose(view, "V.O.)");
    expect(shown(view)).toBe(SCRIPT + "\nJOHN (V.O.)|");
  });
});
