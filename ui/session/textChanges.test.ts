import { describe, expect, it } from "vitest";
import { applyChanges, changesBetween, hasLoneSurrogate } from "./textChanges";

const big = "INT. HOUSE - DAY\n".repeat(10_000); // past the block compared at once

describe("changesBetween", () => {
  // Each change applied to the text before gives exactly the text after, in whole characters only.
  it.each([
    ["an insert in the middle", "abcdef", "abcXYZdef"],
    ["a delete", "abcdef", "af"],
    ["at the start", "abc", "Xbc"],
    ["at the end", "abc", "abcd"],
    ["everything replaced", "abc", "xyz"],
    ["from empty", "", "FADE IN:"],
    ["to empty", "FADE IN:", ""],
    ["a repeated letter", "aaaa", "aaaaa"],
    ["two-byte and three-byte characters", "Caf\u00e9 \u201cX\u201d", "Caf\u00e9\u00e9 \u201cY\u201d"],
    ["an emoji for another with the same first half", "a\u{1F600}b", "a\u{1F601}b"],
    ["an emoji for another with the same second half", "a\u{1F600}b", "a\u{1F400}b"],
    ["an emoji inserted between two", "\u{1F600}\u{1F600}", "\u{1F600}\u{1F601}\u{1F600}"],
    ["an emoji at each end", "x", "\u{1F600}x\u{1F600}"],
    ["several changes apart, between the copies", `${big}END`, `X${big.slice(0, 70_000)}Y${big.slice(70_000)}EN`],
    ["a line at the end of a long text", big, `${big}\nA LINE\n`],
  ])("%s", (_label, before, after) => {
    const ranges = changesBetween(before, after);
    expect(applyChanges(before, ranges)).toBe(after);
    for (const [from, to, insert] of ranges) {
      expect(hasLoneSurrogate(insert)).toBe(false);
      expect(hasLoneSurrogate(before.slice(0, from)) || hasLoneSurrogate(before.slice(to))).toBe(false);
    }
  });

  it("sends what changed, not the text around it", () => {
    expect(changesBetween(big, `${big}\nA LINE\n`)).toEqual([[big.length, big.length, "\nA LINE\n"]]);
    expect(changesBetween(big, big)).toEqual([]);
  });
});
