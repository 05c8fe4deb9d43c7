import { describe, expect, it } from "vitest";
import { cueWidth, ELEMENT_COLUMNS, SINGLE_SPEECH_COLUMNS } from "../layout/geometry";
import { screenplayLayoutVariables } from "./screenplayLayout";

const columnsOf = (percent: string) => (parseFloat(percent) / 100) * 60;

// The layout mode gives each indented element the same columns the page wraps it in, so a long cue,
// speech or parenthetical breaks in the editor where it breaks on the page.
describe("the editor's layout mode", () => {
  const vars = screenplayLayoutVariables();
  it.each([
    ["character", cueWidth(SINGLE_SPEECH_COLUMNS)],
    ["dialogue", ELEMENT_COLUMNS.dialogue.width],
    ["parenthetical", ELEMENT_COLUMNS.parenthetical.width],
    ["lyrics", ELEMENT_COLUMNS.lyrics.width],
  ] as const)("%s takes the page's %i columns", (name, width) => {
    const left = columnsOf(vars[`--screenplay-${name}-left`]);
    const right = columnsOf(vars[`--screenplay-${name}-right`]);
    expect(60 - left - right).toBeCloseTo(width, 2);
  });
});
