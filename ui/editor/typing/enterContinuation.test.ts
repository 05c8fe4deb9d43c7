import { afterEach, describe, expect, it } from "vitest";
import { ELEMENT_COLUMNS } from "../../layout/geometry";
import { layoutOfTokens } from "../../layout/sharedLayout";
import { parseScreenplay } from "../../screenplay";
import { destroyEditors, mountEditor, press, shown, type } from "../testing/editorHarness";

afterEach(destroyEditors);

// The document with the cursor before Enter, and after it.
const ENTER: Array<[name: string, before: string, after: string]> = [
  ["after a cue, one line break", "\nJOHN|", "\nJOHN\n|"],
  ["after a parenthetical, one line break", "\nJOHN\n(quietly)|", "\nJOHN\n(quietly)\n|"],
  ["after dialogue, a blank line follows", "\nJOHN\nHello.|", "\nJOHN\nHello.\n\n|"],
  ["after action, a blank line follows", "She runs.|", "She runs.\n\n|"],
  ["after a heading, a blank line follows", "INT. HOUSE - DAY|", "INT. HOUSE - DAY\n\n|"],
  ["after a transition, a blank line follows", "\nCUT TO:|", "\nCUT TO:\n\n|"],
  ["a single capital between blank lines counts as a cue", "\nI|\n", "\nI\n|\n"],
  ["in the middle of a line, the editor's own Enter", "She| runs.", "She\n|runs."],
  ["inside the title page, the editor's own Enter", "Title: Night Shift|", "Title: Night Shift\n|"],
  ["on a blank line, the editor's own Enter", "She runs.\n|", "She runs.\n\n|"],
  ["after a section, a blank line follows", "# ACT ONE|", "# ACT ONE\n\n|"],
  ["after a synopsis, a blank line follows", "= Mara finds the lamp dark.|", "= Mara finds the lamp dark.\n\n|"],
  ["after a note, a blank line follows", "She waits.\n\n[[Ask Tom.]]|", "She waits.\n\n[[Ask Tom.]]\n\n|"],
  ["after the last line of a long note, a blank line follows", "\n[[Ask Tom\nabout the lens.]]|", "\n[[Ask Tom\nabout the lens.]]\n\n|"],
  ["inside a note still open, the editor's own Enter", "\n[[Ask Tom|", "\n[[Ask Tom\n|"],
  ["inside a long note still open, the editor's own Enter", "\n[[Ask Tom\nabout|", "\n[[Ask Tom\nabout\n|"],
  ["inside a note being typed after action, the editor's own Enter", "She waits. [[Ask Tom|", "She waits. [[Ask Tom\n|"],
  ["after a note closed inside action, a blank line follows", "She waits. [[Ask Tom]] Then|", "She waits. [[Ask Tom]] Then\n\n|"],
];

describe("Enter", () => {
  it.each(ENTER)("%s", (_name, before, after) => {
    const view = mountEditor(before);
    press(view, "Enter");
    expect(shown(view)).toBe(after);
  });

  it("on the waiting line, Enter turns the typed name into a cue with a blank line before it", () => {
    const view = mountEditor("She runs.\n|");
    press(view, "Tab");
    type(view, "mary");
    press(view, "Enter");
    expect(shown(view)).toBe("She runs.\n\nMARY\n|");
  });

  it("on a waiting line after a blank line, no blank line is added", () => {
    const view = mountEditor("She runs.\n\n|");
    press(view, "Tab");
    type(view, "bob");
    press(view, "Enter");
    expect(shown(view)).toBe("She runs.\n\nBOB\n|");
  });

  it("a name that would not read as a cue is forced with @", () => {
    const view = mountEditor("\n|");
    press(view, "Tab");
    type(view, "int. bob");
    press(view, "Enter");
    expect(shown(view)).toBe("\n@INT. BOB\n|");
  });

  it("with typing aids off, Enter behaves as in any editor", () => {
    const view = mountEditor("She runs.|", { screenplayTypingEnabled: false });
    press(view, "Enter");
    expect(shown(view)).toBe("She runs.\n|");
  });

  it("a speech typed after a note prints under its speaker", () => {
    const view = mountEditor("|");
    for (const line of ["INT. LAMP ROOM - NIGHT", "The lens is dark.", "[[Ask Tom about the lens.]]", "MARA", "(reading)", "Fourth of March."]) {
      type(view, line);
      press(view, "Enter");
    }
    const text = view.state.doc.toString();
    expect(text).toBe("INT. LAMP ROOM - NIGHT\n\nThe lens is dark.\n\n[[Ask Tom about the lens.]]\n\nMARA\n(reading)\nFourth of March.\n\n");
    const printed = layoutOfTokens(parseScreenplay(text).tokens)
      .pages.flatMap((page) => page.items)
      .filter((item) => item.kind === "body")
      .map((item) => [item.text, item.x]);
    expect(printed.slice(-3)).toEqual([
      ["MARA", ELEMENT_COLUMNS.character.x],
      ["(reading)", ELEMENT_COLUMNS.parenthetical.x],
      ["Fourth of March.", ELEMENT_COLUMNS.dialogue.x],
    ]);
  });
});
