import { columnsOfCodePoint } from "./columns";

/**
 * A printed run cut for the read view: runs of characters the screenplay font draws itself, which take
 * its 0.6 em cells by their own advance, and single characters it lacks, each with the marks after it,
 * which a fallback font draws at its own width and so get a box of exactly their cells (two for a wide
 * character). The read view then shows every character in the columns the PDF puts it in.
 */
export type ReadSegment = string | { text: string; cells: number };

// The characters of the screenplay font (Courier Prime), as ranges; everything else falls back.
const OWN_GLYPHS: readonly (readonly [number, number])[] = [
  [0x20, 0x7e], [0xa0, 0x137], [0x139, 0x148], [0x14a, 0x17e], [0x192, 0x192], [0x218, 0x21b], [0x237, 0x237],
  [0x2c6, 0x2c7], [0x2d8, 0x2dd], [0x2011, 0x2011], [0x2013, 0x2014], [0x2018, 0x201a], [0x201c, 0x201e],
  [0x2020, 0x2022], [0x2026, 0x2026], [0x2030, 0x2030], [0x2032, 0x2033], [0x2039, 0x203a], [0x20ac, 0x20ac],
  [0x2122, 0x2122],
];

function hasOwnGlyph(cp: number): boolean {
  return OWN_GLYPHS.some(([from, to]) => cp >= from && cp <= to);
}

// A text the screenplay font draws whole: the common case, kept as one segment without a walk.
const ALL_OWN = /^[\x20-\x7e\xa0-\u017e]*$/;

export function readSegments(text: string): ReadSegment[] {
  if (ALL_OWN.test(text)) return [text];
  const out: ReadSegment[] = [];
  let plain = "";
  let cell: { text: string; cells: number } | null = null;
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    const cells = columnsOfCodePoint(cp);
    if (cells === 0) {
      // A mark or a format character rides with the character before it.
      if (cell) cell.text += ch;
      else plain += ch;
      continue;
    }
    if (cells === 1 && hasOwnGlyph(cp)) {
      cell = null;
      plain += ch;
      continue;
    }
    if (plain !== "") out.push(plain);
    plain = "";
    cell = { text: ch, cells };
    out.push(cell);
  }
  if (plain !== "") out.push(plain);
  return out;
}
