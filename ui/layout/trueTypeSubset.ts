/**
 * The file of a subset of a TrueType face (outlines in 'glyf'), made straight from the face's bytes: each
 * glyph's outline copied as it stands, the glyphs of composite ones added after the others and renumbered,
 * and the few tables a PDF reader uses to draw them (head, hhea, maxp, loca, glyf, hmtx and the hinting
 * programs). The font library's subsetter decodes the face's whole glyph index and each glyph into objects
 * first, which was most of embedding a large face (a face of ideographs) at the first export that met it.
 */
import { glyphOffsets, horizontalMetrics, tableView, type TableRecords } from "./faceTables";

// Flags of a component of a composite glyph: how long the rest of its record is, and whether another follows.
const ARGS_ARE_WORDS = 0x0001;
const HAS_SCALE = 0x0008;
const MORE_COMPONENTS = 0x0020;
const HAS_X_AND_Y_SCALE = 0x0040;
const HAS_TWO_BY_TWO = 0x0080;

/** The tables of the subset's file, beside the glyphs: copied as they stand. */
const HINTING_TABLES = ["cvt ", "fpgm", "prep"];

/**
 * The subset file of the glyphs `glyphs` (glyph ids of the face, in the order of the subset's own ids),
 * or null where the face is not a TrueType face whose tables can be read. A composite glyph's parts are
 * given ids of the subset by `include` (which appends them to `glyphs`), and are copied in turn.
 */
export function trueTypeSubset(file: Uint8Array, tables: TableRecords, glyphs: number[], include: (id: number) => number): Uint8Array | null {
  const table = (tag: string, least = 0) => tableView(file, tables, tag, least);
  const head = table("head", 54);
  const hhea = table("hhea", 36);
  const maxp = table("maxp", 6);
  const glyf = table("glyf");
  const index = glyphOffsets(file, tables);
  const metricsOf = horizontalMetrics(file, tables);
  if (!head || !hhea || !maxp || !glyf || !index || !metricsOf) return null;
  const glyphCount = Math.min(maxp.getUint16(4), index.count - 1);
  const { offsetOf } = index;
  const glyfStart = glyf.byteOffset;

  const outlines: Uint8Array[] = [];
  const starts: number[] = [];
  const metrics: number[] = [];
  let size = 0;
  for (let i = 0; i < glyphs.length; i++) {
    const id = glyphs[i]!;
    let start = 0;
    let end = 0;
    if (id >= 0 && id < glyphCount) {
      start = offsetOf(id);
      end = offsetOf(id + 1);
    }
    // An outline outside its table, or of a glyph the face does not have, is left empty.
    if (end < start || end > glyf.byteLength) end = start = 0;
    // Each outline starts on a four-byte boundary, as readers expect of an index of long offsets.
    const outline = new Uint8Array((end - start + 3) & ~3);
    outline.set(file.subarray(glyfStart + start, glyfStart + end));
    if (end - start >= 10 && new DataView(outline.buffer).getInt16(0) < 0) renumberParts(outline, end - start, include);
    outlines.push(outline);
    starts.push(size);
    size += outline.length;
    const [advance, bearing] = id < glyphCount ? metricsOf(id) : [0, 0];
    metrics.push(advance, bearing);
  }
  starts.push(size);

  const count = outlines.length;
  const out: Record<string, Uint8Array> = {};
  const newHead = copyOf(head);
  new DataView(newHead.buffer).setUint32(8, 0); // the file's checksum adjustment, set once the file is whole
  new DataView(newHead.buffer).setInt16(50, 1); // long offsets
  out.head = newHead;
  const newHhea = copyOf(hhea);
  new DataView(newHhea.buffer).setUint16(34, count);
  out.hhea = newHhea;
  const newMaxp = copyOf(maxp);
  new DataView(newMaxp.buffer).setUint16(4, count);
  out.maxp = newMaxp;
  const newLoca = new DataView(new ArrayBuffer((count + 1) * 4));
  starts.forEach((at, i) => newLoca.setUint32(i * 4, at));
  out.loca = new Uint8Array(newLoca.buffer);
  const newGlyf = new Uint8Array(size);
  outlines.forEach((outline, i) => newGlyf.set(outline, starts[i]!));
  out.glyf = newGlyf;
  const newHmtx = new DataView(new ArrayBuffer(count * 4));
  for (let i = 0; i < count; i++) {
    newHmtx.setUint16(i * 4, metrics[i * 2]!);
    newHmtx.setInt16(i * 4 + 2, metrics[i * 2 + 1]!);
  }
  out.hmtx = new Uint8Array(newHmtx.buffer);
  for (const tag of HINTING_TABLES) {
    const view = table(tag);
    if (view) out[tag] = copyOf(view);
  }
  return sfnt(out);
}

/** Gives each part of a composite glyph's outline (`length` bytes, a copy) its id in the subset. */
function renumberParts(outline: Uint8Array, length: number, include: (id: number) => number): void {
  const view = new DataView(outline.buffer, outline.byteOffset, length);
  for (let at = 10; at + 4 <= length; ) {
    const flags = view.getUint16(at);
    view.setUint16(at + 2, include(view.getUint16(at + 2)));
    if (!(flags & MORE_COMPONENTS)) return;
    at += 4 + (flags & ARGS_ARE_WORDS ? 4 : 2);
    at += flags & HAS_SCALE ? 2 : flags & HAS_X_AND_Y_SCALE ? 4 : flags & HAS_TWO_BY_TWO ? 8 : 0;
  }
}

function copyOf(view: DataView): Uint8Array {
  return new Uint8Array(view.buffer.slice(view.byteOffset, view.byteOffset + view.byteLength));
}

/** The sum of a table as the font format counts it: big-endian 32-bit words, the last one padded with zeros. */
function checksum(bytes: Uint8Array): number {
  let sum = 0;
  const whole = bytes.length & ~3;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let i = 0; i < whole; i += 4) sum = (sum + view.getUint32(i)) >>> 0;
  if (whole < bytes.length) {
    let last = 0;
    for (let i = whole; i < whole + 4; i++) last = (last << 8) | (i < bytes.length ? bytes[i]! : 0);
    sum = (sum + (last >>> 0)) >>> 0;
  }
  return sum;
}

/** A font file of these tables: the directory, sorted by tag, then each table on a four-byte boundary. */
function sfnt(tables: Record<string, Uint8Array>): Uint8Array {
  const tags = Object.keys(tables).sort();
  const n = tags.length;
  let entrySelector = 0;
  while (2 ** (entrySelector + 1) <= n) entrySelector++;
  const searchRange = 2 ** entrySelector * 16;
  let size = 12 + n * 16;
  const offsets = tags.map((tag) => {
    const at = size;
    size += (tables[tag]!.length + 3) & ~3;
    return at;
  });
  const bytes = new Uint8Array(size);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, 0x00010000);
  view.setUint16(4, n);
  view.setUint16(6, searchRange);
  view.setUint16(8, entrySelector);
  view.setUint16(10, n * 16 - searchRange);
  tags.forEach((tag, i) => {
    const data = tables[tag]!;
    const record = 12 + i * 16;
    for (let k = 0; k < 4; k++) view.setUint8(record + k, tag.charCodeAt(k));
    view.setUint32(record + 4, checksum(data));
    view.setUint32(record + 8, offsets[i]!);
    view.setUint32(record + 12, data.length);
    bytes.set(data, offsets[i]!);
  });
  const headAt = offsets[tags.indexOf("head")]!;
  view.setUint32(headAt + 8, (0xb1b0afba - checksum(bytes)) >>> 0);
  return bytes;
}
