// The main document part of a .docx file, inflated by fflate with a hard cap and checked against the
// size and checksum its zip directory declares, so a lying header is refused rather than trusted.
import { unzipSync } from "fflate";
import { DocxImportError, MAX_DOCUMENT_XML_BYTES } from "./docxImportTypes";

const DOCUMENT_PART = "word/document.xml";
const END_OF_DIRECTORY = 0x06054b50;
const DIRECTORY_ENTRY = 0x02014b50;

export class DocxPartMismatchError extends Error {
  override readonly name = "DocxPartMismatchError";
  constructor() {
    super("The document part does not match the size and checksum its zip directory declares.");
  }
}

let crcTable: Uint32Array | null = null;

export function crc32(bytes: Uint8Array): number {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/** The checksum the central directory declares for one entry, or null when it is not listed. */
function declaredCrc(bytes: Uint8Array, name: string): number | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = bytes.length - 22;
  while (end >= 0 && view.getUint32(end, true) !== END_OF_DIRECTORY) end -= 1;
  if (end < 0) return null;
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const wanted = new TextEncoder().encode(name);
  for (let i = 0; i < count && at + 46 <= bytes.length; i++) {
    if (view.getUint32(at, true) !== DIRECTORY_ENTRY) return null;
    const nameLength = view.getUint16(at + 28, true);
    const entryName = bytes.subarray(at + 46, at + 46 + nameLength);
    if (entryName.length === wanted.length && entryName.every((b, k) => b === wanted[k])) return view.getUint32(at + 16, true);
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return null;
}

export function readDocumentXml(bytes: Uint8Array, { maxXmlBytes = MAX_DOCUMENT_XML_BYTES } = {}): string {
  let declaredSize = -1;
  let tooLarge = false;
  let files: Record<string, Uint8Array>;
  try {
    files = unzipSync(bytes, {
      filter: (file) => {
        if (file.name !== DOCUMENT_PART) return false;
        declaredSize = file.originalSize;
        tooLarge = file.originalSize > maxXmlBytes;
        // fflate inflates into a buffer of the declared size and stops there: the hard cap.
        return !tooLarge;
      },
    });
  } catch {
    throw new DocxImportError("not_a_docx");
  }
  if (tooLarge) throw new DocxImportError("document_too_large");
  const part = files[DOCUMENT_PART];
  if (!part) throw new DocxImportError("not_a_docx");
  if (part.length !== declaredSize || crc32(part) !== declaredCrc(bytes, DOCUMENT_PART)) throw new DocxPartMismatchError();
  return decodeUtf8(part);
}

function isAscii(bytes: Uint8Array): boolean {
  for (let i = 0; i < bytes.length; i++) if (bytes[i] > 0x7f) return false;
  return true;
}

/**
 * The part's text. WebKit decodes UTF-8 into two bytes a character; ASCII text reads the same as
 * Latin-1, which it keeps in one byte a character (half the memory for the text and every piece cut
 * from it).
 */
function decodeUtf8(bytes: Uint8Array): string {
  if (isAscii(bytes)) return new TextDecoder("latin1").decode(bytes);
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}
