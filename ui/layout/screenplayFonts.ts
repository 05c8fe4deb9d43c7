import * as fontkitModule from "@pdf-lib/fontkit";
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
/** Font file bytes whose face maps characters to glyphs one by one. */
const unshapedFaces = new WeakSet<Uint8Array>();

/** Whether the face of these font file bytes prints each character with a glyph of its own, unshaped. */
export function mapsCharactersOneByOne(data: Uint8Array): boolean {
  parseFace(data);
  return unshapedFaces.has(data);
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
  const face = font as unknown as { availableFeatures?: string[]; glyphForCodePoint: GlyphOf; layout: unknown };
  if (!(face.availableFeatures ?? []).some((feature) => DEFAULT_FEATURES.includes(feature))) {
    // Shaping each printed line is most of the cost of drawing a long script; here it maps characters
    // to glyphs one by one, which is what shaping would give.
    face.layout = (text: string) => ({ glyphs: Array.from(text, (ch) => face.glyphForCodePoint(ch.codePointAt(0)!)) });
    unshapedFaces.add(data);
  }
  parsedFaces.set(data, font);
  return font;
}

/**
 * The face's 'post' table as the PDF library reads it (the italic angle and whether the face is
 * monospaced), taken from its header: the font library would decode every glyph's name with it (tens of
 * thousands in a face of ideographs) for those numbers. Glyph names are not used here.
 */
function keepPostHeaderOnly(font: Font, data: Uint8Array): void {
  const internal = font as unknown as { directory?: { tables?: Record<string, { offset: number; length: number }> }; _tables?: Record<string, unknown> };
  const entry = internal.directory?.tables?.post;
  const tables = internal._tables;
  if (!entry || !tables || "post" in tables || entry.length < 32 || entry.offset + 32 > data.byteLength) return;
  const view = new DataView(data.buffer, data.byteOffset + entry.offset, 32);
  tables.post = {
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
