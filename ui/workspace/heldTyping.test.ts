import { describe, expect, it } from "vitest";
import { heldAfterKey, heldPreview, type HeldKey } from "./heldTyping";

const key = (k: string, mods: Partial<HeldKey> = {}): HeldKey => ({ key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods });

describe("held typing", () => {
  it.each<[string, string, HeldKey, string | null]>([
    ["a letter", "ab", key("c"), "abc"],
    ["a letter outside the basic plane", "", key("\u{1F3AC}"), "\u{1F3AC}"],
    ["Enter", "ab", key("Enter"), "ab\n"],
    ["Backspace takes the last letter with its accent", "cafe\u0301", key("Backspace"), "caf"],
    ["Backspace with nothing held goes on", "", key("Backspace"), null],
    ["a shortcut", "ab", key("s", { ctrlKey: true }), null],
    ["an Alt key", "ab", key("f", { altKey: true }), null],
    ["a move", "ab", key("ArrowLeft"), null],
    ["Tab", "ab", key("Tab"), null],
    ["a dead key", "ab", key("Dead"), null],
    ["a key of an input method", "ab", key("a", { isComposing: true }), null],
  ])("%s", (_what, held, event, expected) => {
    expect(heldAfterKey(held, event)).toBe(expected);
  });

  it("quotes the end of a long text on one line", () => {
    expect(heldPreview("one\ntwo")).toBe("one \u21b5 two");
    expect(heldPreview("x".repeat(70) + "END", 10)).toBe(`\u2026${"x".repeat(7)}END`);
  });
});
