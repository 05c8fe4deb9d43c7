// The text that a page's marked spans show, read from the page's content stream: a span's ActualText
// (`/Span <</ActualText …>> BDC … EMC`), else the characters its glyphs stand for in their face's
// character map (ToUnicode). PDF.js reports where such a span begins and ends but not its text, and
// puts blanks of its own between glyphs spaced out to the page's grid.
import { Unzlib } from "fflate";
import { PDFArray, PDFDict, PDFDocument, PDFName, PDFNumber, PDFRawStream, type PDFObject } from "pdf-lib";
import { hexStringAt, isDelimiter, isWhite } from "./pdfSyntax";
import { codeTextsOfMap, type CodeTexts } from "./pdfToUnicode";

/** The most decoded content one page may have; a page with more is read without its spans' texts. */
export const MOST_PAGE_CONTENT = 8 * 1024 * 1024;
/** The most decoded bytes of one face's character map (one of every glyph of a large face is about 1 MB). */
const MOST_MAP = 4 * 1024 * 1024;
/** The most spans read of one page (a full page of our own has a few hundred). */
export const MOST_SPANS = 20_000;
/** The most characters that the glyphs of one page's spans may stand for. */
export const MOST_SPAN_TEXT = 4 * 1024 * 1024;
/** The screenplay font's faces, by their PostScript names (after a subset's tag). */
const OWN_FACE = /^\/(?:[A-Z]{6}\+)?CourierPrime-(?:Regular|Bold|Italic|BoldItalic)$/;

/** The character map of a page's face, by the face's resource name; null where it has none. */
export type CodeTextsOf = (face: string) => CodeTexts | null;

/**
 * Where a span's text begins: the text position its first glyphs are shown from, in page space; and,
 * where the widths of its faces are known, where the pen stands after its last glyph (its glyphs' widths
 * and the moves between them, as the content gives them).
 */
export interface SpanOrigin {
  x: number;
  y: number;
  end?: number;
}

/** The widths of a face's glyphs, by code: in thousandths of the font size. */
export interface GlyphWidths {
  bytesPerCode: 1 | 2;
  widthOf(code: number): number;
}

/** The glyph widths of a page's face, by the face's resource name; null where they are not known. */
export type GlyphWidthsOf = (face: string) => GlyphWidths | null;

/** Whether a page's face (by its resource name) is one of the document's own, drawn outside spans. */
export type IsOwnFace = (face: string) => boolean;

/** A PDF text string's bytes as text: UTF-16 after its byte order mark, else one character a byte. */
function textOfBytes(bytes: readonly number[]): string {
  if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) {
    let out = "";
    for (let i = 2; i + 1 < bytes.length; i += 2) out += String.fromCharCode((bytes[i]! << 8) | bytes[i + 1]!);
    return out;
  }
  let out = "";
  for (const b of bytes) out += String.fromCharCode(b);
  return out;
}

/**
 * The characters a shown string's codes stand for; null where a code has none, false past the room left
 * (in UTF-16 units).
 */
function textOfCodes(bytes: readonly number[], codes: CodeTexts, room: number): string | null | false {
  let text = "";
  const step = codes.bytesPerCode;
  for (let i = 0; i + step <= bytes.length; i += step) {
    const more = codes.texts.get(step === 2 ? (bytes[i]! << 8) | bytes[i + 1]! : bytes[i]!);
    if (more === undefined) return null;
    text += more;
    if (text.length > room) return false;
  }
  return text;
}

/**
 * The spans a content stream marks, in the order drawn: each span's ActualText; for a span without one,
 * the characters of the glyphs it shows, through the character maps of their faces; null for a span
 * whose text cannot be told (no map given, a face without one, a code it lacks). One pass over the bytes;
 * strings are decoded only where they are a span's text. Null when the page holds more spans, or its
 * spans more characters, than are read; and, where `isOwnFace` is given, when text is shown outside every
 * span in a face that is not the document's own (the page was not laid out as ours: every run of
 * another face is a span there). Where `origins` is given, it gets for each span the position of the
 * text line its first glyphs are shown from, or null where the stream does not say it plainly (the
 * drawing space moved, a line begun by the leading).
 */
export function spanTextsOf(
  content: Uint8Array, codeTextsOf?: CodeTextsOf, isOwnFace?: IsOwnFace, origins?: (SpanOrigin | null)[], widthsOf?: GlyphWidthsOf,
): (string | null)[] | null {
  const spans: (string | null)[] = [];
  const n = content.length;
  // Marked content open, innermost last: for each, the span whose glyphs it reads, or -1. The spans
  // whose glyphs are read, of those open, innermost last.
  const marks: number[] = [];
  const reading: number[] = [];
  // Of the marked content open, those that are spans (innermost last), as 1, others as 0; how many.
  const spanMarks: number[] = [];
  let openSpans = 0;
  // The spans open, innermost last, and whether each has shown glyphs yet.
  const openSpanIndices: number[] = [];
  const shownIn = new Set<number>();
  // The text line matrix, as far as it is known; the numbers given since the last operator (the last six).
  let line: number[] | null = [1, 0, 0, 1, 0, 0];
  let spaceMoved = false;
  let numbers: number[] = [];
  // Where a span's glyphs end is followed where `widthsOf` is given: the pen from the start of the text
  // line, in unscaled text space (NaN where it is not known); the size, scaling and spacing of the text;
  // the strings and moves of the shown text since the last operator, while a span is open.
  const measuring = origins !== undefined && widthsOf !== undefined;
  let pen = 0;
  let size = Number.NaN;
  let scaling = 1;
  let charSpacing = 0;
  let faceWidths: GlyphWidths | null | undefined;
  let parts: (number[] | number)[] = [];
  let faceOwn: boolean | undefined;
  // The face set last, its character map once asked for, and the strings given since the last operator
  // while a span's glyphs are read.
  let face: string | null = null;
  let faceCodes: CodeTexts | null | undefined;
  let pending: number[][] = [];
  let textRoom = MOST_SPAN_TEXT;
  // The operands since the last operator, as far as a span's needs them: the tag's name, and the
  // properties' ActualText (a string directly after the key at the dictionary's own level).
  let tag: string | null = null;
  let actual: string | null = null;
  let dictDepth = 0;
  let arrayDepth = 0;
  let afterActualTextKey = false;
  let i = 0;
  const name = (): string => {
    const start = ++i;
    while (i < n && !isWhite(content[i]!) && !isDelimiter(content[i]!)) i++;
    return String.fromCharCode(...content.subarray(start, Math.min(i, start + 64)));
  };
  while (i < n) {
    const c = content[i]!;
    if (isWhite(c)) {
      i++;
    } else if (c === 0x25) {
      while (i < n && content[i] !== 0x0a && content[i] !== 0x0d) i++;
    } else if (c === 0x28) {
      // A literal string: balanced parentheses, backslash escapes.
      const shown = reading.length > 0 && dictDepth === 0;
      const measured = measuring && openSpanIndices.length > 0 && dictDepth === 0;
      const keep = (afterActualTextKey && dictDepth === 1) || shown || measured;
      const bytes: number[] = [];
      let depth = 1;
      i++;
      while (i < n && depth > 0) {
        let b = content[i]!;
        if (b === 0x5c && i + 1 < n) {
          i++;
          b = content[i]!;
          const escaped: Record<number, number> = { 0x6e: 0x0a, 0x72: 0x0d, 0x74: 0x09, 0x62: 0x08, 0x66: 0x0c };
          if (b >= 0x30 && b <= 0x37) {
            let value = 0;
            let digits = 0;
            while (digits < 3 && i < n && content[i]! >= 0x30 && content[i]! <= 0x37) value = value * 8 + content[i++]! - 0x30, digits++;
            if (keep) bytes.push(value & 0xff);
            continue;
          }
          if (b === 0x0a || b === 0x0d) {
            i++;
            continue;
          }
          if (keep) bytes.push(escaped[b] ?? b);
          i++;
          continue;
        }
        if (b === 0x28) depth++;
        else if (b === 0x29 && --depth === 0) break;
        if (keep) bytes.push(b);
        i++;
      }
      i++;
      if (measured) parts.push(bytes);
      if (shown) pending.push(bytes);
      else if (keep && !measured) actual = textOfBytes(bytes);
      afterActualTextKey = false;
    } else if (c === 0x3c && content[i + 1] === 0x3c) {
      dictDepth++;
      i += 2;
    } else if (c === 0x3e && content[i + 1] === 0x3e) {
      dictDepth = Math.max(0, dictDepth - 1);
      i += 2;
    } else if (c === 0x3c) {
      const shown = reading.length > 0 && dictDepth === 0;
      const measured = measuring && openSpanIndices.length > 0 && dictDepth === 0;
      const keep = (afterActualTextKey && dictDepth === 1) || shown || measured;
      const { bytes, next } = hexStringAt(content, i, keep);
      i = next;
      if (measured) parts.push(bytes!);
      if (shown) pending.push(bytes!);
      else if (keep && !measured) actual = textOfBytes(bytes!);
      afterActualTextKey = false;
    } else if (c === 0x5b) {
      arrayDepth++;
      i++;
    } else if (c === 0x5d) {
      arrayDepth = Math.max(0, arrayDepth - 1);
      i++;
    } else if (c === 0x2f) {
      const key = name();
      if (dictDepth === 0 && arrayDepth === 0) tag = key;
      afterActualTextKey = dictDepth === 1 && key === "ActualText";
    } else if (c === 0x7b || c === 0x7d || c === 0x3e || c === 0x29) {
      i++;
    } else {
      // A number or an operator.
      const start = i;
      while (i < n && !isWhite(content[i]!) && !isDelimiter(content[i]!)) i++;
      if (dictDepth > 0 || arrayDepth > 0) {
        // A move between the strings of a shown array.
        if (measuring && dictDepth === 0 && openSpanIndices.length > 0) parts.push(i - start <= 32 ? Number(String.fromCharCode(...content.subarray(start, i))) : Number.NaN);
        afterActualTextKey = false;
        continue;
      }
      const first = content[start]!;
      const isNumber = (first >= 0x30 && first <= 0x39) || first === 0x2d || first === 0x2b || first === 0x2e;
      if (isNumber) {
        if (origins !== undefined) {
          numbers.push(i - start <= 32 ? Number(String.fromCharCode(...content.subarray(start, i))) : Number.NaN);
          if (numbers.length > 6) numbers.shift();
        }
        continue;
      }
      const length = i - start;
      const op = length <= 3 ? String.fromCharCode(...content.subarray(start, i)) : "";
      if (origins !== undefined) {
        const [a, b, c, d, e, f] = numbers.slice(-6);
        const [tx, ty] = numbers.slice(-2);
        const shows = op === "Tj" || op === "TJ" || op === "'" || op === '"';
        if (op === "BT" || op === "Tm" || op === "Td" || op === "TD") pen = 0;
        else if (op === "Tf") size = numbers.length >= 1 ? numbers[numbers.length - 1]! : Number.NaN;
        else if (op === "Tz") scaling = numbers.length >= 1 ? numbers[numbers.length - 1]! / 100 : Number.NaN;
        else if (op === "Tc") charSpacing = numbers.length >= 1 ? numbers[numbers.length - 1]! : Number.NaN;
        else if (op === "Tw" && numbers[numbers.length - 1] !== 0) pen = Number.NaN;
        if (op === "BT") line = [1, 0, 0, 1, 0, 0];
        else if (op === "Tm") line = numbers.length === 6 && numbers.every(Number.isFinite) ? [a!, b!, c!, d!, e!, f!] : null;
        else if (op === "Td" || op === "TD") {
          line = line !== null && numbers.length >= 2 && Number.isFinite(tx) && Number.isFinite(ty)
            ? [line[0]!, line[1]!, line[2]!, line[3]!, line[4]! + tx! * line[0]! + ty! * line[2]!, line[5]! + tx! * line[1]! + ty! * line[3]!]
            : null;
        } else if (op === "T*" || op === "'" || op === '"') line = null;
        else if (op === "cm") spaceMoved = true;
        // Glyphs shown outside a span move the pen by widths not read.
        if (shows && openSpanIndices.length === 0) pen = Number.NaN;
        if (shows && openSpanIndices.length > 0) {
          const span = openSpanIndices[openSpanIndices.length - 1]!;
          if (!shownIn.has(span)) {
            shownIn.add(span);
            origins[span] = line === null || spaceMoved ? null : { x: line[4]!, y: line[5]! };
          }
          if (measuring) {
            if (op !== "Tj" && op !== "TJ") pen = Number.NaN;
            if (faceWidths === undefined) faceWidths = face === null ? null : widthsOf(face);
            pen += shownAdvance(parts, faceWidths, size, charSpacing);
            const origin = origins[span];
            if (origin) {
              const end = line![4]! + line![0]! * pen * scaling;
              if (Number.isFinite(end) && line![1] === 0) origin.end = end;
              else delete origin.end;
            }
          }
        }
        numbers = [];
      }
      // Inline image data is skipped to its end, so that its bytes are not read as operators.
      if (op === "ID") {
        while (i + 1 < n && !(isWhite(content[i - 1]!) && content[i] === 0x45 && content[i + 1] === 0x49 && (i + 2 >= n || isWhite(content[i + 2]!)))) i++;
        i += 2;
      } else if (op === "BDC" || op === "BMC") {
        let read = -1;
        if (tag === "Span") {
          if (spans.length >= MOST_SPANS) return null;
          // A span without its text says it with its glyphs.
          const byGlyphs = actual === null && codeTextsOf !== undefined;
          spans.push(byGlyphs ? "" : actual);
          if (byGlyphs) reading.push((read = spans.length - 1));
          openSpanIndices.push(spans.length - 1);
          if (origins !== undefined) origins[spans.length - 1] = null;
        }
        marks.push(read);
        spanMarks.push(tag === "Span" ? 1 : 0);
        openSpans += tag === "Span" ? 1 : 0;
      } else if (op === "EMC") {
        if ((marks.pop() ?? -1) >= 0) reading.pop();
        const wasSpan = spanMarks.pop() ?? 0;
        openSpans -= wasSpan;
        if (wasSpan === 1) openSpanIndices.pop();
      } else if (op === "Tf") {
        face = tag;
        faceCodes = undefined;
        faceWidths = undefined;
        faceOwn = undefined;
      } else if ((op === "Tj" || op === "TJ" || op === "'" || op === '"') && openSpans === 0 && isOwnFace !== undefined) {
        faceOwn ??= face !== null && isOwnFace(face);
        if (!faceOwn) return null;
      } else if ((op === "Tj" || op === "TJ" || op === "'" || op === '"') && reading.length > 0) {
        const span = reading[reading.length - 1]!;
        if (faceCodes === undefined) faceCodes = face === null ? null : codeTextsOf!(face);
        for (const bytes of pending) {
          const text = spans[span];
          if (text === null || text === undefined) break;
          const more = faceCodes === null ? null : textOfCodes(bytes, faceCodes, textRoom);
          if (more === false) return null;
          if (more !== null) textRoom -= more.length;
          spans[span] = more === null ? null : text + more;
        }
      }
      if (pending.length > 0) pending = [];
      if (parts.length > 0) parts = [];
      tag = null;
      actual = null;
      afterActualTextKey = false;
    }
  }
  return spans;
}

/**
 * How far shown strings and the moves between them carry the pen, in unscaled text space: each glyph's
 * width at the size and the spacing after it, less each move (in thousandths of the size). NaN where a
 * width is not known.
 */
function shownAdvance(parts: readonly (number[] | number)[], widths: GlyphWidths | null, size: number, spacing: number): number {
  let advance = 0;
  for (const part of parts) {
    if (typeof part === "number") {
      advance -= (part / 1000) * size;
      continue;
    }
    if (widths === null) return Number.NaN;
    const step = widths.bytesPerCode;
    for (let k = 0; k + step <= part.length; k += step) {
      advance += (widths.widthOf(step === 2 ? (part[k]! << 8) | part[k + 1]! : part[k]!) / 1000) * size + spacing;
    }
  }
  return advance;
}

/** The most glyphs a face's widths are read for (a face has at most 65536). */
const MOST_WIDTHS = 65_536;

/**
 * The glyph widths of a composite face whose codes are its glyphs' numbers (Identity-H): its descendant's
 * widths ("W"), else its default width; null for any other face, or widths that do not read.
 */
function compositeWidths(font: PDFDict, lookup: (object: PDFObject | undefined) => PDFObject | undefined): GlyphWidths | null {
  const subtype = lookup(font.get(PDFName.of("Subtype")));
  const encoding = lookup(font.get(PDFName.of("Encoding")));
  if (!(subtype instanceof PDFName) || subtype.asString() !== "/Type0") return null;
  if (!(encoding instanceof PDFName) || encoding.asString() !== "/Identity-H") return null;
  const descendants = lookup(font.get(PDFName.of("DescendantFonts")));
  const descendant = descendants instanceof PDFArray && descendants.size() === 1 ? lookup(descendants.get(0)) : undefined;
  if (!(descendant instanceof PDFDict)) return null;
  const numberOf = (object: PDFObject | undefined): number => {
    const value = lookup(object);
    return value instanceof PDFNumber ? value.asNumber() : Number.NaN;
  };
  const dw = descendant.get(PDFName.of("DW"));
  const fallback = dw === undefined ? 1000 : numberOf(dw);
  if (!Number.isFinite(fallback)) return null;
  const single = new Map<number, number>();
  const ranges: [number, number, number][] = [];
  const w = lookup(descendant.get(PDFName.of("W")));
  if (w !== undefined) {
    if (!(w instanceof PDFArray)) return null;
    const items = w.asArray();
    for (let k = 0; k < items.length; ) {
      const first = numberOf(items[k]);
      const next = lookup(items[k + 1]);
      if (!Number.isInteger(first) || next === undefined) return null;
      if (next instanceof PDFArray) {
        const list = next.asArray();
        if (single.size + list.length > MOST_WIDTHS) return null;
        list.forEach((item, j) => single.set(first + j, numberOf(item)));
        k += 2;
      } else {
        const last = numberOf(next);
        const width = numberOf(items[k + 2]);
        if (!Number.isInteger(last) || !Number.isFinite(width) || ranges.length >= MOST_WIDTHS) return null;
        ranges.push([first, last, width]);
        k += 3;
      }
    }
  }
  ranges.sort((a, b) => a[0] - b[0]);
  return {
    bytesPerCode: 2,
    widthOf(code) {
      const width = single.get(code);
      if (width !== undefined) return width;
      // The last range that starts at or before the code.
      let low = 0;
      let high = ranges.length;
      while (low < high) {
        const mid = (low + high) >> 1;
        if (ranges[mid]![0] <= code) low = mid + 1;
        else high = mid;
      }
      const range = ranges[low - 1];
      return range !== undefined && code <= range[1] ? range[2] : fallback;
    },
  };
}

/** A stream's bytes, inflated when compressed with Flate; null past the limit or in another filter. */
function streamBytes(stream: PDFRawStream, room: number): Uint8Array | null {
  const filter = stream.dict.get(PDFName.of("Filter"));
  const filterName = filter instanceof PDFArray ? (filter.size() === 1 ? filter.get(0) : null) : filter;
  if (filterName === undefined) return stream.contents.length <= room ? stream.contents : null;
  if (!(filterName instanceof PDFName) || filterName.asString() !== "/FlateDecode") return null;
  const chunks: Uint8Array[] = [];
  let size = 0;
  let over = false;
  const inflate = new Unzlib((chunk) => {
    size += chunk.length;
    if (size > room) over = true;
    else chunks.push(chunk);
  });
  try {
    // Fed in pieces, so that a stream that inflates past the limit stops soon after it.
    const piece = 64 * 1024;
    for (let at = 0; at < stream.contents.length && !over; at += piece) {
      const end = Math.min(stream.contents.length, at + piece);
      inflate.push(stream.contents.subarray(at, end), end === stream.contents.length);
    }
  } catch {
    return null;
  }
  if (over) return null;
  const out = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

export interface PageSpans {
  /** The text of each span, in the order drawn. */
  texts: (string | null)[];
  /** Where each span's text begins, where the page says it plainly. */
  origins: (SpanOrigin | null)[];
}

export interface SpanTextReader {
  /** The spans of a page (from 1); null when they cannot be read, or the page is not laid out as ours. */
  spansOf(pageNumber: number): PageSpans | null;
}

/** Opens a document for reading its pages' spans; null when the document does not parse. */
export async function openSpanTexts(bytes: Uint8Array): Promise<SpanTextReader | null> {
  let doc: PDFDocument;
  try {
    doc = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false, throwOnInvalidObject: false });
  } catch {
    return null;
  }
  // A face's character map, read once for the document (its pages share their faces).
  const maps = new Map<PDFObject, CodeTexts | null>();
  const lookup = (object: PDFObject | undefined): PDFObject | undefined => (object === undefined ? undefined : doc.context.lookup(object));
  const fontsOf = (resources: PDFDict | undefined) => {
    const fonts = lookup(resources?.get(PDFName.of("Font")));
    return (face: string) => (fonts instanceof PDFDict ? lookup(fonts.get(PDFName.of(face))) : undefined);
  };
  // The document's own faces are the screenplay font's, embedded as subsets under its own names.
  const ownFacesOf = (resources: PDFDict | undefined): IsOwnFace => {
    const fontOf = fontsOf(resources);
    return (face) => {
      const font = fontOf(face);
      const name = font instanceof PDFDict ? lookup(font.get(PDFName.of("BaseFont"))) : undefined;
      return name instanceof PDFName && OWN_FACE.test(name.asString());
    };
  };
  const facesOf = (resources: PDFDict | undefined) => {
    const fontOf = fontsOf(resources);
    return (face: string): CodeTexts | null => {
      const font = fontOf(face);
      const map = font instanceof PDFDict ? lookup(font.get(PDFName.of("ToUnicode"))) : undefined;
      if (!(map instanceof PDFRawStream)) return null;
      let texts = maps.get(map);
      if (texts === undefined) {
        const bytes = streamBytes(map, MOST_MAP);
        maps.set(map, (texts = bytes === null ? null : codeTextsOfMap(bytes)));
      }
      return texts;
    };
  };
  // A face's glyph widths, read once for the document: those of a composite face shown by two-byte codes
  // that are its glyphs' own (the only kind that draws our runs of other faces).
  const widthTables = new Map<PDFObject, GlyphWidths | null>();
  const widthsIn = (resources: PDFDict | undefined): GlyphWidthsOf => {
    const fontOf = fontsOf(resources);
    return (face) => {
      const font = fontOf(face);
      if (!(font instanceof PDFDict)) return null;
      let widths = widthTables.get(font);
      if (widths === undefined) widthTables.set(font, (widths = compositeWidths(font, lookup)));
      return widths;
    };
  };
  return {
    spansOf(pageNumber) {
      try {
        const page = doc.getPage(pageNumber - 1);
        const contents = page.node.Contents();
        const streams: PDFObject[] = contents instanceof PDFArray ? contents.asArray().map((ref) => doc.context.lookup(ref)!) : contents ? [contents] : [];
        const parts: Uint8Array[] = [];
        let room = MOST_PAGE_CONTENT;
        for (const stream of streams) {
          if (!(stream instanceof PDFRawStream)) return null;
          const part = streamBytes(stream, room);
          if (part === null) return null;
          room -= part.length;
          parts.push(part);
        }
        // Content streams of one page are one stream cut into pieces at token boundaries.
        const whole = new Uint8Array(MOST_PAGE_CONTENT - room + parts.length);
        let at = 0;
        for (const part of parts) {
          whole.set(part, at);
          at += part.length;
          whole[at++] = 0x0a;
        }
        const resources = page.node.Resources();
        const origins: (SpanOrigin | null)[] = [];
        const texts = spanTextsOf(whole, facesOf(resources), ownFacesOf(resources), origins, widthsIn(resources));
        return texts === null ? null : { texts, origins };
      } catch {
        return null;
      }
    },
  };
}
