import { describe, expect, it } from "vitest";
import { exceedsScriptSize, SCRIPT_SIZE_LIMIT_BYTES as LIMIT } from "./scriptSizeLimit";

describe("exceedsScriptSize", () => {
  // The limit is on the UTF-8 bytes written, whatever the UTF-16 length of the text.
  it.each([
    ["ASCII at the limit", "a".repeat(LIMIT), false],
    ["ASCII one byte over", "a".repeat(LIMIT + 1), true],
    ["two-byte letters at the limit", "\u00e9".repeat(LIMIT / 2), false],
    ["two-byte letters and one byte over", "\u00e9".repeat(LIMIT / 2) + "a", true],
    ["three-byte letters just under", "\u2014".repeat(Math.floor(LIMIT / 3)), false],
    ["three-byte letters past it, in fewer units than the limit", "\u2014".repeat(Math.floor(LIMIT / 3) + 1), true],
    ["surrogate pairs at the limit", "\u{1F600}".repeat(LIMIT / 4), false],
    ["surrogate pairs one byte over", "\u{1F600}".repeat(LIMIT / 4) + "a", true],
    // Written as U+FFFD, three bytes each.
    ["lone surrogates just under", "\ud800".repeat(Math.floor(LIMIT / 3)), false],
    ["lone surrogates past it", "\udc00".repeat(Math.floor(LIMIT / 3) + 1), true],
  ])("%s", (_, text, over) => {
    expect(new TextEncoder().encode(text).length > LIMIT).toBe(over);
    expect(exceedsScriptSize(text)).toBe(over);
  });
});
