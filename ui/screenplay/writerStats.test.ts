import { describe, expect, it } from "vitest";
import { computeWriterStats } from "./writerStats";

/** The figures as the splitting version gave them: the one-pass count must match it exactly. */
function bySplitting(text: string, cursor: number) {
  const lines = text.split("\n");
  let currentLine = 1;
  for (let i = 0, start = 0; i < lines.length; i++) {
    const end = start + lines[i].length;
    if (cursor >= start && cursor <= end) {
      currentLine = i + 1;
      break;
    }
    start = end + 1;
  }
  const trimmed = text.trim();
  return { totalLines: lines.length, currentLine, wordCount: trimmed === "" ? 0 : trimmed.split(/\s+/).length };
}

const texts = [
  "",
  "\n",
  "   \n\t ",
  "one",
  "  two  words  ",
  "INT. A\nHe sits.\r\nINT. B\n\nShe runs away.\n",
  "a\u00a0b\u2003c\u3000d\ufeffe\u2028f\u202fg\u205fh\u1680i\u000bj\u000ck\u0085l",
  "\u{1F3AC} scene\u200btwo",
];
const cursors = [-1, 0, 1, 2, 3.5, 6, 7, 8, 15, 16, 1e9, Number.NaN];

describe("computeWriterStats counts without splitting", () => {
  it.each(texts)("%j gives the same lines and words as splitting", (text) => {
    for (const cursor of cursors) {
      expect(computeWriterStats(text, cursor, []), `cursor ${cursor}`).toMatchObject(bySplitting(text, cursor));
    }
  });
});
