import { describe, expect, test } from "vitest";
import { anchorHash, bigramSimilarity, normaliseAnchorText } from "./anchorText";

// FNV-1a as published (offset basis 2166136261, prime 16777619), in arbitrary precision, over UTF-16 units.
function referenceFnv1a(text: string): string {
  let hash = 2166136261n;
  for (const unit of Array.from({ length: text.length }, (_, i) => text.charCodeAt(i))) {
    hash = ((hash ^ BigInt(unit)) * 16777619n) % 2n ** 32n;
  }
  return hash.toString(16).padStart(8, "0");
}

describe("anchorHash", () => {
  test.each([
    // Published FNV-1a 32-bit test vectors.
    ["", "811c9dc5"],
    ["a", "e40c292c"],
    ["foobar", "bf9cf968"],
  ])("%j hashes to %s", (text, hash) => {
    expect(anchorHash(text)).toBe(hash);
    expect(referenceFnv1a(text)).toBe(hash);
  });

  test.each(["She opens the door.", "INT. CAFÉ – NIGHT", "Ça va? 🎬 «oui»", "x".repeat(300)])(
    "agrees with the reference on the normalised text of %j",
    (text) => expect(anchorHash(text)).toBe(referenceFnv1a(normaliseAnchorText(text))),
  );

  test("spacing, case and zero-width characters do not change the hash", () => {
    expect(anchorHash("  She opens\u200B  the\tDOOR. ")).toBe(anchorHash("she opens the door."));
  });
});

describe("bigramSimilarity", () => {
  test.each([
    ["", "", 1],
    ["", "a", 0],
    ["Same", "  same ", 1],
    ["a", "b", 0],
    ["night", "nacht", 0.25],
    ["abcd", "abce", 4 / 6],
    ["abcde", "abcdf", 0.75],
    ["abcdefghijklmn", "abcdefghijkwxyz", 20 / 27],
    ["abcdef", "abcdeg", 0.8],
    ["aaaa", "aa", 2 / 4],
  ])("%j against %j is %d", (a, b, expected) => {
    expect(bigramSimilarity(a, b)).toBeCloseTo(expected, 10);
  });
});
