/**
 * Tables of a face read where they stand in its font file's bytes, by the directory the font library
 * parsed: for the few numbers an export needs of them, without decoding whole tables into objects.
 */

/** Where a table of the face stands in the file's bytes. */
export interface TableRecord {
  offset: number;
  length: number;
}

/** A face's tables by tag, as its file's directory (or its collection's entry) lists them. */
export type TableRecords = Readonly<Record<string, TableRecord | undefined>>;

/** The tables of a face the font library parsed, or none where it keeps no directory. */
export function tablesOf(face: object): TableRecords | undefined {
  return (face as { directory?: { tables?: TableRecords } }).directory?.tables;
}

/** A table's bytes, or null where the face lacks it, it is shorter than `least` bytes or lies outside the file. */
export function tableView(file: Uint8Array, tables: TableRecords, tag: string, least = 0): DataView | null {
  const record = tables[tag];
  if (!record || record.length < least || record.offset < 0 || record.offset + record.length > file.byteLength) return null;
  return new DataView(file.buffer, file.byteOffset + record.offset, record.length);
}

/** A face's glyph index ('loca'): how many entries it has, and where each glyph's outline starts in 'glyf'. */
export interface GlyphOffsets {
  /** Whether the index is of long (four-byte) entries; short ones count in two-byte steps. */
  long: boolean;
  /** Its entries: one per glyph, and one past the last glyph where that one ends. */
  count: number;
  offsetOf(entry: number): number;
}

/** The face's glyph index, in its short or long form as its 'head' says; null where the face lacks either table. */
export function glyphOffsets(file: Uint8Array, tables: TableRecords): GlyphOffsets | null {
  const head = tableView(file, tables, "head", 54);
  const loca = tableView(file, tables, "loca");
  if (!head || !loca) return null;
  const long = head.getInt16(50) !== 0;
  return {
    long,
    count: Math.floor(loca.byteLength / (long ? 4 : 2)),
    offsetOf: long ? (entry) => loca.getUint32(entry * 4) : (entry) => loca.getUint16(entry * 2) * 2,
  };
}

/** A glyph's advance width and left side bearing, in font units. */
export type HorizontalMetrics = (id: number) => readonly [number, number];

/**
 * Each glyph's advance and left side bearing from the face's 'hmtx' table: past its last full record, the
 * last advance holds and the bearing comes from the list after the records. Null where the face lacks
 * the tables; a glyph the face does not have has [0, 0].
 */
export function horizontalMetrics(file: Uint8Array, tables: TableRecords): HorizontalMetrics | null {
  const hhea = tableView(file, tables, "hhea", 36);
  const maxp = tableView(file, tables, "maxp", 6);
  const hmtx = tableView(file, tables, "hmtx");
  if (!hhea || !maxp || !hmtx) return null;
  const glyphCount = maxp.getUint16(4);
  const records = Math.min(hhea.getUint16(34), hmtx.byteLength >> 2);
  return (id) => {
    if (records === 0 || id < 0 || id >= glyphCount) return [0, 0];
    const advance = hmtx.getUint16(Math.min(id, records - 1) * 4);
    const bearingAt = id < records ? id * 4 + 2 : records * 4 + (id - records) * 2;
    return [advance, bearingAt + 2 <= hmtx.byteLength ? hmtx.getInt16(bearingAt) : 0];
  };
}
