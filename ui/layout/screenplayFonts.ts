import * as fontkitModule from "@pdf-lib/fontkit";
import { glyphOffsets, tablesOf, tableView } from "./faceTables";
import { SCREENPLAY_FONT_FOLDER } from "./screenplayFontFolder";
import type { LayoutStyle } from "./types";

/** The four faces of the screenplay font as file bytes, one per layout style. */
export type ScreenplayFonts = Record<LayoutStyle, Uint8Array>;

export { SCREENPLAY_FONT_FOLDER };

export const SCREENPLAY_FONT_FILES: Readonly<Record<LayoutStyle, string>> = {
  regular: "CourierPrime-Regular.ttf",
  bold: "CourierPrime-Bold.ttf",
  italic: "CourierPrime-Italic.ttf",
  boldItalic: "CourierPrime-BoldItalic.ttf",
};

export const FONT_LOAD_FAILED = "Unable to load the screenplay font for PDF export.";

/** fontkit ships its ES build with a default export only; its typings declare named exports. */
const fontkitLibrary: typeof fontkitModule =
  (fontkitModule as unknown as { default?: typeof fontkitModule }).default ?? fontkitModule;

type Font = ReturnType<typeof fontkitLibrary.create>;
type GlyphOf = (codePoint: number) => unknown;

/**
 * Features the shaper applies to every text when a face has them. A face with none of them maps each
 * character to its own glyph, so its text needs no shaping (the regular and bold screenplay faces).
 */
const DEFAULT_FEATURES = ["ccmp", "locl", "rlig", "rclt", "calt", "clig", "liga", "kern", "mark", "mkmk", "curs", "dist", "abvm", "blwm"];

/** Faces parsed from font file bytes, once per set of bytes: every export of a page session shares them. */
const parsedFaces = new WeakMap<Uint8Array, Font>();
/** Whether the face of font file bytes maps characters to glyphs one by one, once asked. */
const unshapedFaces = new WeakMap<Uint8Array, boolean>();

/**
 * Whether the face of these font file bytes prints each character with a glyph of its own, unshaped.
 * Asked only of faces the font library lays out (the screenplay font's): telling decodes the face's
 * layout tables, the larger part of parsing a face such as DejaVu Sans, which a face HarfBuzz shapes
 * never needs.
 */
export function mapsCharactersOneByOne(data: Uint8Array): boolean {
  let unshaped = unshapedFaces.get(data);
  if (unshaped === undefined) {
    const face = parseFace(data) as unknown as { availableFeatures?: string[] };
    unshaped = !(face.availableFeatures ?? []).some((feature) => DEFAULT_FEATURES.includes(feature));
    unshapedFaces.set(data, unshaped);
  }
  return unshaped;
}

/** The face to take out of a font collection's bytes (a .ttc file holds several faces). */
const collectionIndex = new WeakMap<Uint8Array, number>();

/**
 * The bytes of one face of a font file: the file itself for a single font, or the face at `index` of a
 * collection. The answer is a view of the same bytes that the font library and the PDF writer both
 * read as that one face.
 */
export function faceOfFontFile(data: Uint8Array, index: number): Uint8Array {
  // The same view for the same file and face, so that the face is parsed once.
  let views = faceViews.get(data);
  if (!views) faceViews.set(data, (views = new Map()));
  let view = views.get(index);
  if (!view) {
    view = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    collectionIndex.set(view, index);
    views.set(index, view);
  }
  return view;
}

const faceViews = new WeakMap<Uint8Array, Map<number, Uint8Array>>();

function parseFace(data: Uint8Array): Font {
  let font = parsedFaces.get(data);
  if (font) return font;
  // Handed over as the bytes' own buffer: given an array, the font library copies it byte by byte (tens
  // of milliseconds for a large face, at the first export that meets it); given a buffer, it reads it in place.
  const whole = data.byteOffset === 0 && data.byteLength === data.buffer.byteLength;
  const buffer = whole ? data.buffer : data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength);
  font = fontkitLibrary.create(buffer as unknown as Parameters<typeof fontkitLibrary.create>[0]);
  const collection = (font as unknown as { fonts?: Font[] }).fonts;
  if (Array.isArray(collection)) {
    const face = collection[collectionIndex.get(data) ?? 0];
    if (!face) throw new Error("The font collection has no such face.");
    font = face;
  }
  keepPostHeaderOnly(font, data);
  keepPostscriptNameOnly(font, data);
  readGlyphIndexInPlace(font, data);
  const face = font as unknown as { glyphForCodePoint: GlyphOf; layout: (text: string, ...rest: unknown[]) => unknown };
  const libraryLayout = face.layout;
  face.layout = (text, ...rest) =>
    // Shaping each printed line is most of the cost of drawing a long script; where the face has no
    // feature to apply, it maps characters to glyphs one by one, which is what shaping would give.
    mapsCharactersOneByOne(data)
      ? { glyphs: Array.from(text, (ch) => face.glyphForCodePoint(ch.codePointAt(0)!)) }
      : libraryLayout.call(face, text, ...rest);
  parsedFaces.set(data, font);
  return font;
}

/**
 * The face's glyph index ('loca': where each glyph's outline starts) as the font library reads it, read
 * into an array of numbers when first asked: the library decodes it entry by entry into an array of
 * objects' worth of work (13 ms for a face of fifty thousand ideographs) to find the outline of a glyph.
 */
function readGlyphIndexInPlace(font: Font, data: Uint8Array): void {
  const tables = tablesOf(font);
  const kept = (font as unknown as KeptTables)._tables;
  const index = tables && glyphOffsets(data, tables);
  if (!index || !kept || "loca" in kept) return;
  let read: { version: number; offsets: Uint32Array } | undefined;
  Object.defineProperty(kept, "loca", {
    configurable: true,
    enumerable: true,
    get() {
      if (read) return read;
      const offsets = new Uint32Array(index.count);
      for (let i = 0; i < offsets.length; i++) offsets[i] = index.offsetOf(i);
      return (read = { version: index.long ? 1 : 0, offsets });
    },
  });
}

/** The tables the font library decoded so far, by tag. */
type KeptTables = { _tables?: Record<string, unknown> };

/**
 * The face's PostScript name, read from its 'name' table where it stands: the font library decodes every
 * name record (each a string object) for it. The first record of the name (id 6) is taken, as the library
 * takes it: in UTF-16 from a Unicode or Windows record, byte by byte from a Macintosh one.
 */
function keepPostscriptNameOnly(font: Font, data: Uint8Array): void {
  const tables = tablesOf(font);
  const view = tables && tableView(data, tables, "name", 6);
  if (!view) return;
  const count = view.getUint16(2);
  const strings = view.getUint16(4);
  let name: string | undefined;
  for (let i = 0; i < count && 6 + i * 12 + 12 <= view.byteLength; i++) {
    const record = 6 + i * 12;
    if (view.getUint16(record + 6) !== 6) continue;
    const platform = view.getUint16(record);
    const length = view.getUint16(record + 8);
    const start = strings + view.getUint16(record + 10);
    if (start + length > view.byteLength) continue;
    const units: number[] = [];
    if (platform === 1) for (let k = 0; k < length; k++) units.push(view.getUint8(start + k));
    else for (let k = 0; k + 1 < length; k += 2) units.push(view.getUint16(start + k));
    name = String.fromCharCode(...units);
    break;
  }
  Object.defineProperty(font, "postscriptName", { value: name ?? null, configurable: true });
}

/**
 * The face's 'post' table as the PDF library reads it (the italic angle and whether the face is
 * monospaced), taken from its header: the font library would decode every glyph's name with it (tens of
 * thousands in a face of ideographs) for those numbers. Glyph names are not used here.
 */
function keepPostHeaderOnly(font: Font, data: Uint8Array): void {
  const tables = tablesOf(font);
  const view = tables && tableView(data, tables, "post", 32);
  const kept = (font as unknown as KeptTables)._tables;
  if (!view || !kept || "post" in kept) return;
  kept.post = {
    version: 3, // no glyph names
    italicAngle: view.getInt32(4) / 65536,
    underlinePosition: view.getInt16(8),
    underlineThickness: view.getInt16(10),
    isFixedPitch: view.getUint32(12),
    minMemType42: view.getUint32(16),
    maxMemType42: view.getUint32(20),
    minMemType1: view.getUint32(24),
    maxMemType1: view.getUint32(28),
  };
}

/** fontkit as the PDF library and the glyph checks use it: each face is parsed once and kept. */
export const fontkit: typeof fontkitModule = {
  ...fontkitLibrary,
  create: ((data: Uint8Array) => parseFace(data)) as unknown as typeof fontkitLibrary.create,
};

/** The faces of the last successful load, by folder: the files are fetched once per page session. */
const loadedFonts = new Map<string, Promise<ScreenplayFonts>>();

/**
 * Fetches the four faces in parallel; any failure fails the whole load with one message. A successful
 * load is kept for the page session; a failed one is tried again next time.
 */
export function loadScreenplayFonts(folder: string = SCREENPLAY_FONT_FOLDER): Promise<ScreenplayFonts> {
  let loading = loadedFonts.get(folder);
  if (!loading) {
    loading = fetchScreenplayFonts(folder);
    loadedFonts.set(folder, loading);
    loading.catch(() => loadedFonts.delete(folder));
  }
  return loading;
}

async function fetchScreenplayFonts(folder: string): Promise<ScreenplayFonts> {
  const styles = Object.keys(SCREENPLAY_FONT_FILES) as LayoutStyle[];
  try {
    const buffers = await Promise.all(
      styles.map(async (style) => {
        const response = await fetch(`${folder}/${SCREENPLAY_FONT_FILES[style]}`);
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        return new Uint8Array(await response.arrayBuffer());
      }),
    );
    return Object.fromEntries(styles.map((s, i) => [s, buffers[i]])) as ScreenplayFonts;
  } catch {
    throw new Error(FONT_LOAD_FAILED);
  }
}
