// Which of a PDF's fonts are slanted (italic or oblique): a screenplay prints sung lines in the italic
// face, and nothing else on the page tells them from speech.

/** The italic angle of an OpenType or TrueType font file's `post` table; null when it has none. */
export function italicAngleOf(data: Uint8Array): number | null {
  if (data.byteLength < 12) return null;
  const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  const tables = view.getUint16(4);
  for (let i = 0; i < tables; i++) {
    const record = 12 + i * 16;
    if (record + 16 > data.byteLength) return null;
    const tag = String.fromCharCode(data[record], data[record + 1], data[record + 2], data[record + 3]);
    if (tag !== "post") continue;
    const offset = view.getUint32(record + 8);
    if (offset + 8 > data.byteLength) return null;
    return view.getInt32(offset + 4) / 65536;
  }
  return null;
}

/** What PDF.js gives for a loaded font: its converted file (kept when asked to), and its own reading of the name. */
interface LoadedFontLike {
  data?: Uint8Array;
  italic?: boolean;
}

/** Whether the font PDF.js loaded is slanted: by the italic angle its file carries, or by its name. */
export function isSlantedFont(font: unknown): boolean {
  const loaded = font as LoadedFontLike | null;
  if (!loaded) return false;
  if (loaded.italic === true) return true;
  if (!(loaded.data instanceof Uint8Array)) return false;
  const angle = italicAngleOf(loaded.data);
  return angle !== null && Math.abs(angle) >= 1;
}
