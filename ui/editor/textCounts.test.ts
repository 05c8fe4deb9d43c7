import { describe, expect, it } from "vitest";
import { generateScript } from "../../tools/bench/model-script";
import { TextCountsKeeper } from "./textCounts";
import { computeWriterStats, countText } from "./textModel";

describe("kept text counts", () => {
  it("equal a full count after random edits, and give the same statistics", () => {
    // White space of every kind, words split and joined at the edit's edges, long and short texts.
    const pieces = ["", " ", "\n", "a", "word ", " two words\n", "\u00a0", "\u3000x", "\t", "\u{1F3AC}", "\r\n"];
    let seed = 11;
    const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
    const keeper = new TextCountsKeeper();
    let text = generateScript(3);
    for (let step = 0; step < 400; step++) {
      if (step === 200) text = "short";
      const from = next(text.length + 1);
      const to = Math.min(text.length, from + next(step % 7 === 0 ? 3000 : 6));
      text = text.slice(0, from) + pieces[next(pieces.length)] + text.slice(to);
      const counts = keeper.countsOf(text);
      expect(counts).toEqual(countText(text));
      const cursor = next(text.length + 1);
      expect(computeWriterStats(text, cursor, [], counts)).toEqual(computeWriterStats(text, cursor, []));
    }
  });

  it("count adjacent ranges that add up to the whole", () => {
    const text = "one two\nthree  four\u00a0five";
    for (let cut = 0; cut <= text.length; cut++) {
      const [a, b] = [countText(text, 0, cut), countText(text, cut)];
      expect({ words: a.words + b.words, lineFeeds: a.lineFeeds + b.lineFeeds }).toEqual(countText(text));
    }
  });
});
