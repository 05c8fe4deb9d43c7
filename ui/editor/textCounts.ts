/**
 * The words and line feeds of the live text for the statistics, kept between keystrokes: a new text
 * recounts only the part that differs from the last one.
 */
import { commonPrefixLength, commonSuffixLength } from "./commonAffixes";
import { countText, type TextCounts } from "./textModel";

export class TextCountsKeeper {
  private text: string | null = null;
  private counts: TextCounts = { words: 0, lineFeeds: 0 };

  countsOf(text: string): TextCounts {
    const old = this.text;
    if (old === null) {
      this.counts = countText(text);
    } else if (text !== old) {
      const prefix = commonPrefixLength(old, text);
      const suffix = commonSuffixLength(old, text, Math.min(old.length, text.length) - prefix);
      // The first character after the change is recounted too: whether a word starts there depends on
      // the character before it.
      const gone = countText(old, prefix, Math.min(old.length - suffix + 1, old.length));
      const come = countText(text, prefix, Math.min(text.length - suffix + 1, text.length));
      this.counts = {
        words: this.counts.words - gone.words + come.words,
        lineFeeds: this.counts.lineFeeds - gone.lineFeeds + come.lineFeeds,
      };
    }
    this.text = text;
    return this.counts;
  }
}
