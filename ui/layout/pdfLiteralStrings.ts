// Bytes written into page content as PDF literal strings: half the bytes of hex strings to build and to
// deflate. A byte stands for itself except "(", ")" and "\" (escaped with a backslash) and the line
// ends CR and LF (written as octal escapes, so that no reader's handling of line ends changes one). The
// other control bytes stay as they are, as a literal string allows: the high byte of most glyph codes
// and of the characters of most alphabets is one, and an escape would make the string longer than hex.
// The content is then a string of characters 0-255, one per byte, stored with `latin1Bytes`.

const BYTE_FORMS: string[] = Array.from({ length: 256 }, (_, b) => {
  if (b === 0x28 || b === 0x29 || b === 0x5c) return `\\${String.fromCharCode(b)}`;
  if (b === 0x0a || b === 0x0d) return `\\${b.toString(8).padStart(3, "0")}`;
  return String.fromCharCode(b);
});

/** A byte as written inside a literal string. */
export function literalByte(byte: number): string {
  return BYTE_FORMS[byte & 0xff]!;
}

/** A two-byte code (a glyph of an Identity-H font) as written inside a literal string, without its brackets. */
export function literalCode(code: number): string {
  return BYTE_FORMS[(code >> 8) & 0xff]! + BYTE_FORMS[code & 0xff]!;
}

/** A text as a PDF text string: UTF-16 with its byte order mark, as a literal string. */
export function utf16Literal(text: string): string {
  let out = "(\u00fe\u00ff";
  for (let i = 0; i < text.length; i++) out += literalCode(text.charCodeAt(i));
  return `${out})`;
}

/** Content written with characters 0-255 only, one byte each (what a literal string holds is bytes). */
export function latin1Bytes(content: string): Uint8Array {
  const bytes = new Uint8Array(content.length);
  for (let i = 0; i < content.length; i++) bytes[i] = content.charCodeAt(i);
  return bytes;
}
