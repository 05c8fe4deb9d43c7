import type { FallbackFace, FallbackFontService } from "../desktop/fallbackFonts";
import type { PrintableLine } from "./printableText";
import { textOfCodePoints } from "./codePointText";
import { columnsOfCodePoint } from "./columns";
import { runInk } from "./placeRun";
import { exportMemory } from "./exportMemory";
import { printsNothing } from "./printedRuns";
import { faceOfFontFile, fontkit } from "./screenplayFonts";
import { fileKey, shaperOf, shapingEngine, type ShapedGlyph, type ShapedRun, type Shaper } from "./shaping";
import type { LayoutStyle } from "./types";

export type { ShapedRun };

/**
 * The fallback faces of one export: installed fonts for the characters the screenplay font lacks, each
 * character given to the first face (in the desktop's order of preference) that parses and draws it.
 */
export interface FallbackFaces {
  /** The faces to embed, numbered by their place here (the same bytes for the same face in every export). */
  faces: readonly { bytes: Uint8Array; postscriptName: string; face: Face }[];
  /** The face that prints a character in a style, if any. */
  faceOf(cp: number, style: LayoutStyle): number | undefined;
  /** A run's characters (logical order) shaped in the face, in its direction: its glyphs in the order shown, and their ink. */
  shape(face: number, text: string, rtl: boolean): InkedRun;
}

/** A shaped run with where its ink reaches, measured. */
export type InkedRun = ShapedRun & { ink: readonly [number, number] };

export const NO_FALLBACK_FACES: FallbackFaces = {
  faces: [],
  faceOf: () => undefined,
  shape: () => ({ glyphs: [], unitsPerEm: 1000, ink: [0, 0] }),
};

type Face = ReturnType<typeof fontkit.create>;

interface LaidOut {
  glyphs: { id: number; advanceWidth: number; codePoints?: number[] }[];
  positions?: { xAdvance: number; xOffset: number; yOffset: number }[];
  direction?: string;
}

/** Shaping by the font library, where the shaping engine could not be loaded. */
function fontLibraryShaper(face: Face): Shaper {
  return {
    covers: (cp) => face.hasGlyphForCodePoint(cp),
    ink: (id) => libraryInk(face, id),
    shape(text, rtl) {
      const run = face.layout(text) as unknown as LaidOut;
      const glyphs = run.glyphs.map((glyph, i): ShapedGlyph => {
        const position = run.positions?.[i];
        const points = glyph.codePoints ?? [];
        return {
          id: glyph.id,
          text: String.fromCodePoint(...points),
          width: glyph.advanceWidth,
          advance: position ? position.xAdvance : glyph.advanceWidth,
          xOffset: position ? position.xOffset : 0,
          yOffset: position ? position.yOffset : 0,
          cells: points.length === 1 ? columnsOfCodePoint(points[0]!) : null,
          blank: points.length === 1 && /^\s$/u.test(String.fromCodePoint(points[0]!)),
        };
      });
      if (rtl && run.direction !== "rtl") glyphs.reverse();
      return { glyphs, unitsPerEm: face.unitsPerEm };
    },
  };
}

/** A face loaded for printing: its bytes as the PDF embeds them, parsed, and ready to shape. */
interface LoadedFace {
  bytes: Uint8Array;
  face: Face;
  shaper: Shaper;
  /** The ink of each glyph met so far: how far it reaches above and below the baseline, in font units. */
  ink: Map<number, readonly [number, number]>;
}

const NO_INK: readonly [number, number] = [0, 0];

/**
 * How far a glyph's ink reaches above and below the baseline in the font library's reading, in font
 * units: the box of its outline's points, which holds its ink. A TrueType glyph's is written before its
 * outline and read without decoding it; one with no outline has no box of its own (read there, it would
 * be the next glyph's).
 */
export function libraryInk(face: Face, id: number): readonly [number, number] {
  try {
    const offsets = (face as { loca?: { offsets?: ArrayLike<number> } }).loca?.offsets;
    if (offsets && offsets[id] === offsets[id + 1]) return NO_INK;
    const box = face.getGlyph(id).cbox;
    return Number.isFinite(box.maxY) && Number.isFinite(box.minY) && box.maxY > box.minY ? [box.maxY, box.minY] : NO_INK;
  } catch {
    return NO_INK;
  }
}

/** How far a glyph's ink reaches above and below the baseline, in font units; measured once per face, by its shaper. */
function inkOfGlyph(loaded: LoadedFace, id: number): readonly [number, number] {
  let ink = loaded.ink.get(id);
  if (ink === undefined) loaded.ink.set(id, (ink = loaded.shaper.ink(id)));
  return ink;
}

// Faces are loaded once per run of the program (exportMemory.loadedFaces), by font file content and
// place in it: later exports, and the Read view, find them parsed and handed to the shaper, however the
// file was fetched again.
async function loadedFace(file: Uint8Array, index: number): Promise<LoadedFace | null> {
  const loadedFaces = exportMemory.loadedFaces as Map<string, LoadedFace | null>;
  const key = `${fileKey(file)}#${index}`;
  const known = loadedFaces.get(key);
  if (known !== undefined) return known;
  let loaded: LoadedFace | null = null;
  let engineFailed = false;
  try {
    const bytes = faceOfFontFile(file, index);
    const face = fontkit.create(bytes);
    if (typeof face.hasGlyphForCodePoint === "function") {
      let shaper: Shaper;
      try {
        shaper = shaperOf(await shapingEngine(), file, index);
      } catch {
        // Printed with the font library's shaping this time; the engine is tried again next time.
        shaper = fontLibraryShaper(face);
        engineFailed = true;
      }
      loaded = { bytes, face, shaper, ink: new Map() };
    }
  } catch {
    loaded = null;
  }
  if (!engineFailed) loadedFaces.set(key, loaded);
  return loaded;
}

/** The characters each style needs from other fonts: those of its lines that its screenplay face lacks. */
export function fallbackCharacters(
  lines: readonly PrintableLine[],
  has: (cp: number, style: LayoutStyle) => boolean,
): Map<LayoutStyle, Set<number>> {
  const wanted = new Map<LayoutStyle, Set<number>>();
  // Characters of the first plane already settled per style: a script asks about the same few hundred
  // characters over and over.
  const settled = new Map<LayoutStyle, Uint8Array>();
  for (const line of lines) {
    if (line.plain) continue;
    const text = line.text;
    const style = line.style;
    let set = wanted.get(style);
    let known = settled.get(style);
    if (!known) settled.set(style, (known = new Uint8Array(0x10000)));
    for (let i = 0; i < text.length; ) {
      const cp = text.codePointAt(i)!;
      if (cp > 0xffff) i += 2;
      else {
        i++;
        if (known[cp] === 1) continue;
        known[cp] = 1;
      }
      if (printsNothing(cp) || has(cp, style)) continue;
      if (!set) wanted.set(style, (set = new Set()));
      set.add(cp);
    }
  }
  return wanted;
}

/**
 * Asks the service once for faces of every wanted character, fetches each chosen file once, and keeps
 * the faces that parse; a face that does not parse leaves its characters to the next one. A service
 * that fails leaves every character without a face (it prints as "?").
 */
export async function loadFallbackFaces(
  wanted: ReadonlyMap<LayoutStyle, ReadonlySet<number>>,
  service: FallbackFontService,
): Promise<FallbackFaces> {
  const question: Partial<Record<LayoutStyle, string>> = {};
  for (const [style, set] of wanted) question[style] = textOfCodePoints(set);
  // The shaping engine starts while the look-up and the font files are on their way.
  shapingEngine().catch(() => undefined);
  let answer: Partial<Record<LayoutStyle, FallbackFace[]>>;
  try {
    answer = await service.facesFor(question);
  } catch {
    return NO_FALLBACK_FACES;
  }

  // Each distinct face (file and place in it) is fetched once by the service and parsed once.
  const byKey = new Map<string, Promise<LoadedFace | null>>();
  const load = (choice: FallbackFace) => {
    const key = `${choice.font}#${choice.index}`;
    let loading = byKey.get(key);
    if (!loading) {
      loading = service.fontFile(choice.font).then(
        (file) => loadedFace(file, choice.index),
        () => null,
      );
      byKey.set(key, loading);
    }
    return loading;
  };

  const faces: { bytes: Uint8Array; postscriptName: string; face: Face; shaper: Shaper; loaded: LoadedFace }[] = [];
  const numberOf = new Map<Face, number>();
  const assigned = new Map<LayoutStyle, Map<number, number>>();
  for (const [style, set] of wanted) {
    const choices = Array.isArray(answer[style]) ? answer[style]! : [];
    const loaded = await Promise.all(choices.map(load));
    const mine = new Map<number, number>();
    choices.forEach((choice, i) => {
      const face = loaded[i];
      if (!face || typeof choice.characters !== "string") return;
      for (const ch of choice.characters) {
        const cp = ch.codePointAt(0)!;
        if (mine.has(cp) || !set.has(cp) || !face.shaper.covers(cp)) continue;
        let n = numberOf.get(face.face);
        if (n === undefined) {
          n = faces.length;
          numberOf.set(face.face, n);
          faces.push({
            bytes: face.bytes,
            postscriptName: (face.face.postscriptName ?? "").replace(/[^A-Za-z0-9_-]/g, "") || "Fallback",
            face: face.face,
            shaper: face.shaper,
            loaded: face,
          });
        }
        mine.set(cp, n);
      }
    });
    assigned.set(style, mine);
  }

  // The same words come back many times in a script (names, places, the same short lines): a word's
  // shape is kept for the export from the second time it is met, and a run of several words is put
  // together from its words' shapes (the shaper joins, reorders and places letters within words; blanks
  // end its contexts). A run of a script written without blanks (Thai, Chinese) is most often a whole
  // line, met once: its glyphs, kept, would only be copied from one part of the collector's memory to
  // the next for the rest of the export. Each word's ink is measured with its shape, so that a run's
  // is its words' together.
  const shapedWords = faces.map(() => [new Map<string, InkedRun | null>(), new Map<string, InkedRun | null>()] as const);
  const shapeWord = (n: number, word: string, rtl: boolean): InkedRun => {
    const known = shapedWords[n]![rtl ? 1 : 0];
    const kept = known.get(word);
    if (kept) return kept;
    const shaped = faces[n]!.shaper.shape(word, rtl);
    const loaded = faces[n]!.loaded;
    const run = { ...shaped, ink: runInk(shaped.glyphs, shaped.unitsPerEm, (id) => inkOfGlyph(loaded, id)) };
    known.set(word, kept === undefined ? null : run);
    return run;
  };
  // The face of each character of the first plane per style, looked up for every character printed in
  // another face (-1: none).
  const tables = new Map<LayoutStyle, Int16Array>();
  for (const [style, mine] of assigned) {
    const table = new Int16Array(0x10000).fill(-1);
    for (const [cp, n] of mine) if (cp <= 0xffff) table[cp] = n;
    tables.set(style, table);
  }
  let lastStyle: LayoutStyle | null = null;
  let lastTable: Int16Array | undefined;
  return {
    faces,
    faceOf: (cp, style) => {
      if (cp > 0xffff) return assigned.get(style)?.get(cp);
      if (style !== lastStyle) {
        lastStyle = style;
        lastTable = tables.get(style);
      }
      if (lastTable === undefined) return undefined;
      const n = lastTable[cp]!;
      return n < 0 ? undefined : n;
    },
    shape: (n, text, rtl) => {
      if (!text.includes(" ")) return shapeWord(n, text, rtl);
      // Words and the blanks between them, each shaped on its own; right to left, the last shown first.
      const glyphs: ShapedGlyph[] = [];
      let unitsPerEm = 1000;
      let top = 0;
      let bottom = 0;
      const add = (part: string) => {
        const shape = shapeWord(n, part, rtl);
        for (const glyph of shape.glyphs) glyphs.push(glyph);
        unitsPerEm = shape.unitsPerEm;
        if (shape.ink[0] > top) top = shape.ink[0];
        if (shape.ink[1] < bottom) bottom = shape.ink[1];
      };
      if (rtl) {
        for (let end = text.length; end > 0; ) {
          const blank = text.charCodeAt(end - 1) === 0x20;
          let start = end - 1;
          while (start > 0 && (text.charCodeAt(start - 1) === 0x20) === blank) start--;
          add(text.slice(start, end));
          end = start;
        }
      } else {
        for (let start = 0; start < text.length; ) {
          const blank = text.charCodeAt(start) === 0x20;
          let end = start + 1;
          while (end < text.length && (text.charCodeAt(end) === 0x20) === blank) end++;
          add(text.slice(start, end));
          start = end;
        }
      }
      return { glyphs, unitsPerEm, ink: [top, bottom] };
    },
  };
}
