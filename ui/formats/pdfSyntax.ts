// The lexical pieces of PDF syntax that the readers of content streams and character maps share.

export const isWhite = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09 || c === 0x0c || c === 0x00;
export const isDelimiter = (c: number) =>
  c === 0x28 || c === 0x29 || c === 0x3c || c === 0x3e || c === 0x5b || c === 0x5d || c === 0x7b || c === 0x7d || c === 0x2f || c === 0x25;

const hexValue = (c: number) => (c >= 0x30 && c <= 0x39 ? c - 0x30 : c >= 0x41 && c <= 0x46 ? c - 0x37 : c >= 0x61 && c <= 0x66 ? c - 0x57 : -1);

/**
 * The hex string that opens at `at` ("<"): its bytes (a last odd digit counts as its high half; other
 * characters are passed over), or null where they are not wanted, and where the reading goes on.
 */
export function hexStringAt(data: Uint8Array, at: number, keep: boolean): { bytes: number[] | null; next: number } {
  const bytes: number[] | null = keep ? [] : null;
  let high = -1;
  let i = at + 1;
  while (i < data.length && data[i] !== 0x3e) {
    const v = hexValue(data[i]!);
    if (v >= 0 && bytes !== null) {
      if (high < 0) high = v;
      else {
        bytes.push((high << 4) | v);
        high = -1;
      }
    }
    i++;
  }
  if (bytes !== null && high >= 0) bytes.push(high << 4);
  return { bytes, next: i + 1 };
}
