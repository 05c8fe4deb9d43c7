/**
 * Spelling is checked paragraph by paragraph: the masked script is cut at its blank lines, each
 * paragraph's findings are kept by its text (at offsets from its own start), and only paragraphs whose
 * text is new go to the engine, the ones in view first. An edit therefore costs the check of the
 * paragraphs it changed, and a paragraph that only moved keeps its findings.
 */
import type { Finding } from "./findingMarks";

export interface Paragraph {
  /** Offset of the paragraph's first character in the script. */
  from: number;
  to: number;
  text: string;
}

const BLANK_LINE = /^[ \t\r]*$/;

/** The runs of lines with something to check in the masked script, in order. */
export function paragraphsOf(masked: string): Paragraph[] {
  const paragraphs: Paragraph[] = [];
  let start = -1;
  let end = 0;
  let at = 0;
  while (at <= masked.length) {
    const lineEnd = masked.indexOf("\n", at);
    const stop = lineEnd < 0 ? masked.length : lineEnd;
    if (BLANK_LINE.test(masked.slice(at, stop))) {
      if (start >= 0) paragraphs.push({ from: start, to: end, text: masked.slice(start, end) });
      start = -1;
    } else {
      if (start < 0) start = at;
      end = stop;
    }
    if (lineEnd < 0) break;
    at = lineEnd + 1;
  }
  if (start >= 0) paragraphs.push({ from: start, to: end, text: masked.slice(start, end) });
  return paragraphs;
}

/** Findings by paragraph text, at offsets from the paragraph's start. */
export class CheckedParagraphs {
  private readonly byText = new Map<string, Finding[]>();

  has(paragraph: Paragraph): boolean {
    return this.byText.has(paragraph.text);
  }

  /** The paragraph's findings at offsets into the script; null while it is not checked. */
  findingsOf(paragraph: Paragraph): Finding[] | null {
    const found = this.byText.get(paragraph.text);
    if (!found) return null;
    return found.map((finding) => ({ ...finding, from: finding.from + paragraph.from, to: finding.to + paragraph.from }));
  }

  /** Keeps the findings of a batch the engine checked (offsets into the batch's text). */
  store(batch: Batch, findings: readonly Finding[]): void {
    batch.paragraphs.forEach((paragraph, i) => {
      const start = batch.offsets[i];
      const end = start + paragraph.text.length;
      const own = findings
        .filter((finding) => finding.from >= start && finding.from < end)
        .map((finding) => ({ ...finding, from: finding.from - start, to: finding.to - start }));
      this.byText.set(paragraph.text, own);
    });
  }

  /** Forgets every paragraph not among `paragraphs` (what the script no longer holds). */
  keepOnly(paragraphs: readonly Paragraph[]): void {
    const texts = new Set(paragraphs.map((paragraph) => paragraph.text));
    for (const text of this.byText.keys()) if (!texts.has(text)) this.byText.delete(text);
  }

  clear(): void {
    this.byText.clear();
  }
}

/** Paragraphs checked in one call of the engine: their texts joined by blank lines. */
export interface Batch {
  paragraphs: Paragraph[];
  text: string;
  /** Where each paragraph starts in `text`. */
  offsets: number[];
}

export function batchOf(paragraphs: readonly Paragraph[]): Batch {
  const offsets: number[] = [];
  let text = "";
  for (const paragraph of paragraphs) {
    if (text !== "") text += "\n\n";
    offsets.push(text.length);
    text += paragraph.text;
  }
  return { paragraphs: [...paragraphs], text, offsets };
}

/** Characters checked in one idle slice, beyond the paragraphs in view. */
export const SLICE_CHARACTERS = 12_000;

/**
 * The next paragraphs to check among `pending` (in script order): every one that touches a range in
 * view, else the next ones in order up to about `sliceCharacters`.
 */
export function nextToCheck(
  pending: readonly Paragraph[],
  inView: readonly { from: number; to: number }[],
  sliceCharacters = SLICE_CHARACTERS,
): Paragraph[] {
  const shown = pending.filter((paragraph) => inView.some((range) => paragraph.from <= range.to && paragraph.to >= range.from));
  if (shown.length > 0) return shown;
  const slice: Paragraph[] = [];
  let size = 0;
  for (const paragraph of pending) {
    if (slice.length > 0 && size + paragraph.text.length > sliceCharacters) break;
    slice.push(paragraph);
    size += paragraph.text.length;
  }
  return slice;
}
