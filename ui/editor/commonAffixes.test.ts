import { describe, expect, it } from "vitest";
import { commonPrefixLength, commonSuffixLength } from "./commonAffixes";

function plainPrefix(a: string, b: string): number {
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) i++;
  return i;
}

describe("common start and end of long texts", () => {
  // Differences before, on and after block edges, in texts longer than several blocks.
  const base = Array.from({ length: 9000 }, (_, i) => String.fromCharCode(97 + ((i * 7) % 26))).join("");
  it.each([0, 1, 2047, 2048, 2049, 4096, 6000, 8999])("a difference at %i", (at) => {
    const changed = base.slice(0, at) + "#" + base.slice(at + 1);
    expect(commonPrefixLength(base, changed)).toBe(at);
    expect(commonSuffixLength(base, changed, base.length)).toBe(base.length - 1 - at);
    const inserted = base.slice(0, at) + "##" + base.slice(at);
    expect(commonPrefixLength(base, inserted)).toBe(plainPrefix(base, inserted));
    expect(commonSuffixLength(base, inserted, base.length - at)).toBe(base.length - at);
  });

  it("stops at the limit and at the shorter text", () => {
    expect(commonSuffixLength(base, base, 5000)).toBe(5000);
    expect(commonPrefixLength(base, base.slice(0, 4100))).toBe(4100);
    expect(commonSuffixLength(base, base.slice(3000), base.length)).toBe(6000);
  });
});
