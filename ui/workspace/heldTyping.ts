/**
 * Typing held while the script waits read-only for the web service: what a key adds to the text kept so
 * far. Only plain typing is held (characters, Enter, Backspace over what was held); shortcuts, moves and
 * the keys of an input method go on to the editor as before.
 */
export interface HeldKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  isComposing?: boolean;
}

const graphemes = typeof Intl !== "undefined" && "Segmenter" in Intl ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : null;

/** `text` without its last character as the writer sees it (a letter with its accents, an emoji). */
function withoutLast(text: string): string {
  if (graphemes) {
    let last = 0;
    for (const { index } of graphemes.segment(text)) last = index;
    return text.slice(0, last);
  }
  return Array.from(text).slice(0, -1).join("");
}

/** The held text after `event`, or null when the key is not typing to hold (it goes on as it would). */
export function heldAfterKey(held: string, event: HeldKey): string | null {
  if (event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return null;
  if (event.key === "Enter") return `${held}\n`;
  if (event.key === "Backspace") return held === "" ? null : withoutLast(held);
  // A named key ("ArrowLeft", "Dead", "Tab") is longer than one character; a typed one is a single one.
  return Array.from(event.key).length === 1 ? held + event.key : null;
}

/** The end of a held text, as a notice quotes it on one line. */
export function heldPreview(held: string, max = 60): string {
  const flat = held.replace(/\n/g, " \u21b5 ");
  const chars = Array.from(flat);
  return chars.length <= max ? flat : `\u2026${chars.slice(-max).join("")}`;
}
