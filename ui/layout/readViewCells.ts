import bidiFactory from "bidi-js";
import { columnsOfCodePoint } from "./columns";
import { printedRuns, shownText } from "./printedRuns";

/**
 * A printed line cut for the read view into the runs the PDF prints (`printedRuns`): in visual order,
 * each of one face and one direction, with the cells of the page grid it takes. Text of the screenplay
 * font stays plain text (its 0.6 em cells are its own advance). A run of another face is a box of exactly
 * its cells, holding its characters in logical order and its direction, so the web engine shapes the run
 * whole (Arabic joined, Devanagari reordered) and shows it in the order the PDF prints it. A run of wide
 * characters only (ideographs, kana, hangul, wide emoji) is a box a character, as the PDF sets them glyph
 * by glyph in their cells.
 */
export type ReadSegment = string | ReadBox;

export interface ReadBox {
  /** The characters in logical order, as written. */
  text: string;
  /** The first cell from the line's start, and the cells the box takes. */
  cell: number;
  cells: number;
  rtl: boolean;
  /** The CSS family of the face the PDF prints the run in; absent: the web engine's own fallback. */
  family?: string;
  /** The run's size and rise off the baseline in points, as the PDF prints it, where not the page's size on the baseline. */
  size?: number;
  rise?: number;
}

/** Where the read view takes a character the screenplay font lacks from: a loaded face's family, or none. */
export type ReadFamilyOf = (cp: number) => string | undefined;

/** The size and rise the PDF gives a run of a loaded face (its characters in logical order), so that its ink stays inside its line. */
export type ReadSizeOf = (family: string, text: string, rtl: boolean) => { size: number; rise: number } | undefined;

// The characters of the screenplay font (Courier Prime), as ranges; everything else falls back.
const OWN_GLYPHS: readonly (readonly [number, number])[] = [
  [0x20, 0x7e], [0xa0, 0x137], [0x139, 0x148], [0x14a, 0x17e], [0x192, 0x192], [0x218, 0x21b], [0x237, 0x237],
  [0x2c6, 0x2c7], [0x2d8, 0x2dd], [0x2011, 0x2011], [0x2013, 0x2014], [0x2018, 0x201a], [0x201c, 0x201e],
  [0x2020, 0x2022], [0x2026, 0x2026], [0x2030, 0x2030], [0x2032, 0x2033], [0x2039, 0x203a], [0x20ac, 0x20ac],
  [0x2122, 0x2122],
];

export function hasOwnGlyph(cp: number): boolean {
  return OWN_GLYPHS.some(([from, to]) => cp >= from && cp <= to);
}

// A text the screenplay font draws whole: the common case, kept as one segment without a walk.
const ALL_OWN = /^[\x20-\x7e\xa0-\u017e]*$/;

/** The runs' source for characters no loaded face is known for: the web engine picks a font. */
const ENGINE_FONT = -1;

let bidi: ReturnType<typeof bidiFactory> | null = null;

// The runs hold a right-to-left run's mirrored characters already swapped ("(" for ")"), as the PDF draws
// them; the web engine mirrors them itself, so the box is given the characters as written.
function asWritten(text: string): string {
  bidi ??= bidiFactory();
  return Array.from(text, (ch) => bidi!.getMirroredCharacter(ch) ?? ch).join("");
}

/**
 * `rtl`: the line is one of a paragraph that reads right to left (every line of it keeps that direction).
 * `sizeOf`: the size and rise of a run of a loaded face, as the PDF prints it.
 */
export function readSegments(line: string, familyOf: ReadFamilyOf = () => undefined, rtl = false, sizeOf?: ReadSizeOf): ReadSegment[] {
  if (!rtl && ALL_OWN.test(line)) return [line];
  const families: string[] = [];
  const runs = printedRuns(line.normalize("NFC"), (cp) => {
    if (hasOwnGlyph(cp)) return "screenplay";
    const family = familyOf(cp);
    if (family === undefined) return ENGINE_FONT;
    const known = families.indexOf(family);
    return known >= 0 ? known : families.push(family) - 1;
  }, rtl);
  const out: ReadSegment[] = [];
  for (const run of runs) {
    if (run.source === "screenplay") {
      const shown = shownText(run);
      if (typeof out[out.length - 1] === "string") out[out.length - 1] += shown;
      else out.push(shown);
      continue;
    }
    const family = typeof run.source === "number" && run.source >= 0 ? families[run.source] : undefined;
    const face = family !== undefined ? { family } : {};
    const characters = Array.from(run.text);
    if (!run.rtl && characters.every((ch) => columnsOfCodePoint(ch.codePointAt(0)!) !== 1)) {
      // Wide characters, each in its two cells, with the marks after it.
      let cell = run.cell;
      for (const ch of characters) {
        const cells = columnsOfCodePoint(ch.codePointAt(0)!);
        const last = out[out.length - 1];
        if (cells === 0 && typeof last === "object" && last.cell + last.cells === cell) last.text += ch;
        else out.push({ text: ch, cell, cells, rtl: false, ...face });
        cell += cells;
      }
      continue;
    }
    const sized = family !== undefined ? sizeOf?.(family, run.text, run.rtl) : undefined;
    const placed = sized === undefined ? {} : { ...(sized.size !== 12 ? { size: sized.size } : {}), ...(sized.rise !== 0 ? { rise: sized.rise } : {}) };
    out.push({ text: run.rtl ? asWritten(run.text) : run.text, cell: run.cell, cells: run.cells, rtl: run.rtl, ...face, ...placed });
  }
  return out;
}
