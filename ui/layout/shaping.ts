import type * as HarfBuzzModule from "harfbuzzjs";
import { columnsOfCodePoint } from "./columns";
import { exportMemory } from "./exportMemory";

/**
 * Text shaped with HarfBuzz, the shaper of the desktop: the glyphs of a run of one face and one direction
 * (Indic reordering, half forms and conjuncts, Arabic joining, marks placed over their letters), and how
 * those glyphs sit in the cells of the page grid. The PDF writer and the Read view both draw runs shaped
 * here. HarfBuzz runs as WebAssembly, started once per run of the program; each face is handed to it once
 * (by its file's content), so later exports find their faces ready.
 */

type HarfBuzz = typeof HarfBuzzModule;

/** One glyph of a shaped run, in the font's units, in the order it is shown (left to right). */
export interface ShapedGlyph {
  /** The glyph's number in its face. */
  id: number;
  /** The characters a reader takes the glyph for: its cluster's on the first glyph of it (logically), "" on the others. */
  text: string;
  /** The glyph's own advance (the face's metrics: the width the PDF's font dictionary gives it). */
  width: number;
  /** The advance the shaper gave it (marks: none). */
  advance: number;
  /** The shaper's offsets of the glyph from where the advances put it (y upwards). */
  xOffset: number;
  yOffset: number;
  /** Cells of the one character the glyph alone stands for; null for a glyph of several characters or part of one. */
  cells: number | null;
  /** Whether the glyph is a blank between words. */
  blank: boolean;
}

export interface ShapedRun {
  glyphs: ShapedGlyph[];
  unitsPerEm: number;
}

/** A face ready to shape with: one per face of a font file, kept for the run of the program. */
export interface Shaper {
  /** The run's characters (logical order) shaped in the face, in the given direction. */
  shape(text: string, rtl: boolean): ShapedRun;
  /** Whether the face's character map gives the character a glyph. */
  covers(cp: number): boolean;
  /** How far a glyph's ink reaches above and below the baseline (below: negative), in font units; [0, 0] for none. */
  ink(id: number): readonly [number, number];
}

/** Where the page serves HarfBuzz's WebAssembly (copied there at build time, see vite.config.ts). */
export const SHAPING_ENGINE_PATH = "/shaping/harfbuzz.wasm";

let engineUrl: string | null = null;

/**
 * Where the engine's WebAssembly is fetched from: a page started from a blob (the PDF writer's worker)
 * cannot resolve the page's own paths and is told the absolute address.
 */
export function useShapingEngineAt(url: string): void {
  engineUrl = url;
}

type Startable = HarfBuzz & { startHarfBuzz?: (moduleArg: object) => Promise<unknown> };

let engine: Promise<HarfBuzz> | null = null;

/**
 * HarfBuzz, loaded once. In the page, the build makes the package wait to be started, and the engine is
 * started from the page's copy of its WebAssembly; elsewhere (Node) the package starts itself on import.
 * A failed load is tried again next time.
 */
export function shapingEngine(): Promise<HarfBuzz> {
  if (engine) return engine;
  const loading = (async () => {
    const hb = (await import("harfbuzzjs")) as Startable;
    if (typeof hb.startHarfBuzz === "function") {
      const url = engineUrl ?? new URL(SHAPING_ENGINE_PATH, globalThis.location?.href).href;
      // The package waits for the instance it is handed; a fetch or an instantiation that fails ends the
      // load with that failure instead of leaving it waiting for good.
      await new Promise<void>((resolve, reject) => {
        hb.startHarfBuzz!({
          instantiateWasm(imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance) => void) {
            (async () => {
              const response = await fetch(url);
              if (!response.ok) throw new Error(`The shaping engine answered ${response.status}.`);
              const { instance } = await WebAssembly.instantiate(await response.arrayBuffer(), imports);
              receive(instance);
            })().catch(reject);
            return {};
          },
        }).then(() => resolve(), reject);
      });
    }
    return hb as HarfBuzz;
  })();
  engine = loading;
  loading.catch(() => {
    if (engine === loading) engine = null;
  });
  return loading;
}

// Faces handed to HarfBuzz are kept (exportMemory.shapers) by their file's content and place in it: the
// same file fetched again (a later export, another window's token) finds its face ready.
const contentKeys = new WeakMap<Uint8Array, string>();

/** A key of a file's content: its length and a hash of its bytes, computed once per array. */
export function fileKey(file: Uint8Array): string {
  let key = contentKeys.get(file);
  if (key !== undefined) return key;
  let h1 = 0x811c9dc5;
  let h2 = 0x01000193;
  const words = new Uint32Array(file.buffer, file.byteOffset, file.byteOffset % 4 === 0 ? file.byteLength >>> 2 : 0);
  if (words.length > 0) {
    for (let i = 0; i < words.length; i++) {
      h1 = Math.imul(h1 ^ words[i]!, 0x01000193);
      h2 = Math.imul(h2 ^ words[i]!, 0x5bd1e995) ^ (h2 >>> 15);
    }
    for (let i = words.length * 4; i < file.byteLength; i++) h1 = Math.imul(h1 ^ file[i]!, 0x01000193);
  } else {
    for (let i = 0; i < file.byteLength; i++) {
      h1 = Math.imul(h1 ^ file[i]!, 0x01000193);
      h2 = Math.imul(h2 ^ file[i]!, 0x5bd1e995) ^ (h2 >>> 15);
    }
  }
  key = `${file.byteLength}:${(h1 >>> 0).toString(36)}:${(h2 >>> 0).toString(36)}`;
  contentKeys.set(file, key);
  return key;
}

/** The shaper of the face at `index` of a font file (a collection holds several), made once per file content. */
export function shaperOf(hb: HarfBuzz, file: Uint8Array, index: number): Shaper {
  const key = `${fileKey(file)}#${index}`;
  const shapers = exportMemory.shapers;
  let shaper = shapers.get(key);
  if (!shaper) {
    shaper = harfBuzzShaper(hb, file, index);
    shapers.set(key, shaper);
  }
  return shaper;
}

// Unicode scripts a run is cut into before shaping (each shaped with its own script's rules); characters
// of no script of their own (blanks, punctuation, marks) go with the letters before them.
const SCRIPTS = [
  "Latin", "Greek", "Cyrillic", "Armenian", "Hebrew", "Arabic", "Syriac", "Thaana", "Nko", "Devanagari", "Bengali",
  "Gurmukhi", "Gujarati", "Oriya", "Tamil", "Telugu", "Kannada", "Malayalam", "Sinhala", "Thai", "Lao", "Tibetan",
  "Myanmar", "Georgian", "Hangul", "Ethiopic", "Cherokee", "Khmer", "Mongolian", "Hiragana", "Katakana", "Bopomofo", "Han",
].map((name) => new RegExp(`\\p{Script=${name}}`, "u"));
const scriptOfCodePoint = new Map<number, number>();

/** The script of a character: its place in SCRIPTS, -1 for a character of none (common, inherited or another). */
function scriptOf(cp: number): number {
  if (cp < 0x80) return /[A-Za-z]/.test(String.fromCharCode(cp)) ? 0 : -1;
  let script = scriptOfCodePoint.get(cp);
  if (script === undefined) {
    const ch = String.fromCodePoint(cp);
    script = SCRIPTS.findIndex((pattern) => pattern.test(ch));
    scriptOfCodePoint.set(cp, script);
  }
  return script;
}

/** The run cut where its script changes, as [start, end) in UTF-16 units. */
export function scriptItems(text: string): [number, number][] {
  const items: [number, number][] = [];
  let start = 0;
  let current = -1;
  for (let i = 0; i < text.length; ) {
    const cp = text.codePointAt(i)!;
    const script = scriptOf(cp);
    if (script !== -1 && current !== -1 && script !== current) {
      items.push([start, i]);
      start = i;
    }
    if (script !== -1) current = script;
    i += cp > 0xffff ? 2 : 1;
  }
  if (start < text.length) items.push([start, text.length]);
  return items;
}

const NO_INK: readonly [number, number] = [0, 0];

function harfBuzzShaper(hb: HarfBuzz, file: Uint8Array, index: number): Shaper {
  const face = new hb.Face(new hb.Blob(file), index);
  const font = new hb.Font(face);
  const unitsPerEm = face.upem;
  const widths = new Map<number, number>();
  const widthOf = (id: number) => {
    let width = widths.get(id);
    if (width === undefined) widths.set(id, (width = font.glyphHAdvance(id)));
    return width;
  };
  // One buffer, emptied for each item: shaping a long script is tens of thousands of items.
  const buffer = new hb.Buffer();
  const shapeItem = (text: string, rtl: boolean): ShapedGlyph[] => {
    buffer.reset();
    buffer.addText(text);
    buffer.guessSegmentProperties();
    buffer.setDirection(rtl ? hb.Direction.RTL : hb.Direction.LTR);
    hb.shape(font, buffer);
    const infos = buffer.getGlyphInfos();
    const positions = buffer.getGlyphPositions();
    const n = infos.length;
    // Glyphs come in the order shown, a cluster's glyphs together (its cluster: the UTF-16 offset of its
    // first character in the item): clusters rise left to right, and fall right to left. What a glyph
    // says of its characters is its cluster's, found once for all its glyphs.
    const glyphs = new Array<ShapedGlyph>(n);
    for (let i = 0; i < n; ) {
      const cluster = infos[i]!.cluster;
      let j = i + 1;
      while (j < n && infos[j]!.cluster === cluster) j++;
      // The next cluster in logical order starts at the nearest greater cluster value beside this group.
      const next = rtl ? (i > 0 ? infos[i - 1]!.cluster : text.length) : j < n ? infos[j]!.cluster : text.length;
      const end = next > cluster ? next : text.length;
      const cp = text.codePointAt(cluster)!;
      const single = j - i === 1 && end - cluster === (cp > 0xffff ? 2 : 1);
      const cells = single ? columnsOfCodePoint(cp) : null;
      const blank = single && (cp === 0x20 || cp === 0xa0 || cp === 0x3000);
      // The reader's text goes to the cluster's logically first glyph: shown first left to right, last right to left.
      const first = rtl ? j - 1 : i;
      for (let k = i; k < j; k++) {
        const info = infos[k]!;
        const position = positions[k]!;
        glyphs[k] = {
          id: info.codepoint,
          text: k === first ? text.slice(cluster, end) : "",
          width: widthOf(info.codepoint),
          advance: position.xAdvance,
          xOffset: position.xOffset,
          yOffset: position.yOffset,
          cells,
          blank,
        };
      }
      i = j;
    }
    return glyphs;
  };
  return {
    // Asked of the engine, which reads the character map where it stands, not the whole of it.
    covers: (cp) => font.nominalGlyph(cp) !== undefined,
    // The engine's extents: the box of the glyph's outline, read where it stands in the font file.
    ink(id) {
      const extents = font.glyphExtents(id);
      if (!extents || extents.height === 0) return NO_INK;
      return [extents.yBearing, extents.yBearing + extents.height];
    },
    shape(text, rtl) {
      const items = scriptItems(text).map(([start, end]) => shapeItem(text.slice(start, end), rtl));
      // Right to left, the last item is shown first.
      if (rtl) items.reverse();
      return { glyphs: items.flat(), unitsPerEm };
    },
  };
}
