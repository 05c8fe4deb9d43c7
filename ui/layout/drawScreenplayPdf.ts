import { zlibSync } from "fflate";
import { PDFDocument, PDFHexString, PDFName, type PDFFont } from "pdf-lib";
import { PAGE_GEOMETRY, textWidth } from "./geometry";
import { HIGHLIGHT_COLOURS, itemColourIndex } from "./highlightColours";
import type { FallbackFontService } from "../desktop/fallbackFonts";
import { fallbackCharacters, loadFallbackFaces, NO_FALLBACK_FACES, type FallbackFaces } from "./fallbackFaces";
import { GlyphCoverage, printableLine } from "./printableText";
import { glyphEncoder, subsetCode, type GivenGlyph, type GlyphEncoder } from "./embeddedGlyphs";
import { embedParsedFace } from "./embedParsedFace";
import { glyphOperators, KeptLines, operatorsWithCodes, type CodeTables, type ExportCodes, type GlyphOperators, type KeptLine } from "./keptLines";
import { printedRuns, shownText } from "./printedRuns";
import { CELL_WIDTH, fileKey, fitShapedRun, type FittedRun, type ShapedGlyph } from "./shaping";
import { fontkit, mapsCharactersOneByOne, type ScreenplayFonts } from "./screenplayFonts";
import type { LayoutPage, LayoutStyle, ScreenplayLayout } from "./types";

export interface DrawPdfOptions {
  fonts: ScreenplayFonts;
  /** Installed fonts for characters the screenplay font lacks; none: they print as "?". */
  fallbackFonts?: FallbackFontService;
  title?: string;
  author?: string | null;
  highlightParts?: readonly string[];
  highlightSubject?: string | null;
}

export interface DrawnPdf {
  bytes: Uint8Array;
  /** Characters no font could draw, in order of first appearance. */
  unprintable: string[];
}

const FACE_ORDER: LayoutStyle[] = ["regular", "bold", "italic", "boldItalic"];

// Pages of shaped text are mostly hex codes of glyphs and characters, two to five times the bytes of a
// page in Latin letters: their deflate is the largest part of such an export. This level makes it about
// a third faster than the default (6) for a few percent more bytes. Written as literal strings of the
// bytes themselves instead, a page has a quarter fewer bytes, but the export of a script in seven
// alphabets is only a few percent faster (storing the content byte by byte takes back part of what the
// deflate saves): hex strings are kept.
const CONTENT_DEFLATE_LEVEL = 3;
const BAND_DROP = 3;
/**
 * How much text (UTF-16 units) an export keeps cut and shaped for the next one, which stays in memory
 * between exports (about a hundred bytes a unit): a long script's lines past it are cut at every export.
 */
const MOST_KEPT_UNITS = 300_000;
/** The longest run of the screenplay font between runs of other faces whose operators an export keeps to write again. */
const MOST_UNITS_SHOWN_AGAIN = 12;
/** How many such runs it keeps per style. */
const MOST_SHORT_TEXTS = 4096;

function subsetTag(): string {
  let tag = "";
  for (let i = 0; i < 6; i++) tag += String.fromCharCode(65 + Math.floor(Math.random() * 26));
  return tag;
}

/** How a style of the screenplay font encodes text, and the code of each character so far (null: not told). */
interface StyleEncoder {
  encode: (text: string) => string;
  codes: ReadonlyMap<string, string> | null;
}

/**
 * How a face encodes text for the page: the PDF library's encoding (which also puts the glyphs into the
 * subset), remembered per character for a face that maps characters one by one.
 */
function textEncoder(font: PDFFont, oneByOne: boolean): StyleEncoder {
  if (!oneByOne) return { encode: (text) => font.encodeText(text).toString(), codes: null };
  const codes = new Map<string, string>();
  // Codes gathered and joined once: a string added to code by code is a chain of as many pieces, which
  // lives as long as the line is kept.
  const parts: string[] = [];
  const encode = (text: string) => {
    parts.length = 0;
    parts.push("<");
    for (const ch of text) {
      let code = codes.get(ch);
      if (code === undefined) codes.set(ch, (code = (font.encodeText(ch) as PDFHexString).asString()));
      parts.push(code);
    }
    parts.push(">");
    return parts.join("");
  };
  return { encode, codes };
}

// Four hex digits of each UTF-16 unit met so far.
const unitHex: string[] = [];

/** A text as a PDF text string: UTF-16 with its byte order mark, in hex. */
function utf16Hex(text: string): string {
  let hex = "<FEFF";
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    hex += unitHex[unit] ?? (unitHex[unit] = unit.toString(16).toUpperCase().padStart(4, "0"));
  }
  return `${hex}>`;
}

/** A number as PDF content writes it: no exponent, at most three decimals, no trailing zeros. */
function num(value: number): string {
  if (Math.abs(value) < 1e15) {
    const rounded = Math.round(value * 1000) / 1000;
    return String(rounded === 0 ? 0 : rounded);
  }
  const fixed = value.toFixed(3);
  return fixed.includes(".") ? fixed.replace(/\.?0+$/, "") : fixed;
}

// The moves between runs of a page are a few hundred distinct numbers written over and over: each is
// written once, by its count of thousandths of a point (a long script's worth at most).
const writtenThousandths = new Map<number, string>();
const MOST_WRITTEN_THOUSANDTHS = 1 << 14;

/** A whole count of thousandths as PDF content writes the number. */
function thousandths(count: number): string {
  let text = writtenThousandths.get(count);
  if (text === undefined) {
    if (writtenThousandths.size >= MOST_WRITTEN_THOUSANDTHS) writtenThousandths.clear();
    writtenThousandths.set(count, (text = num(count / 1000)));
  }
  return text;
}

/** A number of three decimals at most (a shift, a rise) as content writes it: each written once, as `thousandths` are. */
const threeDecimals = (value: number): string => thousandths(Math.round(value * 1000));

/** A shift of a "TJ" array as written: thousandths of the font size, to three decimals. */
const roundedShift = (shift: number | undefined): number => Math.round((shift ?? 0) * 1000) / 1000;

// The shifts of a run met so far and how often, the lists kept for the next run; a run has a handful of
// different ones, and past this many the others are not counted (any shift gives the same places), so
// that the count stays one walk over the glyphs.
const shiftValues: number[] = [];
const shiftTally: number[] = [];
const MOST_SHIFTS_COUNTED = 32;

/**
 * The shift that most glyphs after a run's first have before them, where giving it once for the run
 * saves numbers, else 0. Glyphs centred in cells of one
 * width (ideographs, a monospaced face) all have the same, and a number before every glyph is a third
 * of such a page's content: the page's character spacing gives it once for the run.
 */
export function commonShift(fit: FittedRun, count: number): number {
  // Most runs have one shift at most after their first glyph: told without counting each.
  let only = 0;
  let onlyCount = 0;
  let zeros = 0;
  let i = 1;
  for (; i < count; i++) {
    const shift = roundedShift(fit.shifts[i]);
    if (shift === 0) zeros++;
    else if (onlyCount === 0 || shift === only) {
      only = shift;
      onlyCount++;
    } else break;
  }
  if (i === count) return onlyCount - zeros >= 3 ? only : 0;
  let met = 0;
  let best = 0;
  let bestCount = 0;
  let none = 0;
  for (let i = 1; i < count; i++) {
    const shift = roundedShift(fit.shifts[i]);
    if (shift === 0) {
      none++;
      continue;
    }
    let k = 0;
    while (k < met && shiftValues[k] !== shift) k++;
    if (k === met) {
      if (met === MOST_SHIFTS_COUNTED) continue;
      shiftValues[met] = shift;
      shiftTally[met++] = 0;
    }
    const n = ++shiftTally[k]!;
    if (n > bestCount) {
      best = shift;
      bestCount = n;
    }
  }
  // The glyphs with no shift would each need one then; setting the spacing and taking it back costs
  // about as much as two numbers of the array.
  return bestCount - none >= 3 ? best : 0;
}

/**
 * The character spacing ("Tc", in points) that moves each glyph on by a shift of a "TJ" array: both are
 * scaled alike by the horizontal scaling, so the glyphs land where the shifts put them. The shift has
 * three decimals and the font size is whole: six decimals say it exactly.
 */
export function spacingOf(shift: number, fontSize: number): number {
  return Math.round(((-shift * fontSize) / 1000) * 1e6) / 1e6 + 0;
}

/** A character spacing as content writes it: up to six decimals, no trailing zeros. */
function spacingNum(value: number): string {
  if (value === 0) return "0";
  const fixed = value.toFixed(6);
  return fixed.replace(/\.?0+$/, "");
}

/**
 * A shaped run's glyphs as content operators: one "TJ" array of glyph codes and the shifts before them,
 * broken where a glyph is raised or lowered off the baseline (a mark placed by the shaper) by a "Ts".
 * With a common shift, the character spacing moves every glyph on by it (set by the caller), and each
 * glyph after the first has only what differs from it before it.
 */
export function shownGlyphs(codes: readonly string[], fit: FittedRun, common = 0): string {
  if (codes.length === 0) return "";
  // Most runs are on the baseline with no shift after their first glyph but the common one: one string.
  let oneString = true;
  for (let i = 0; i < codes.length && oneString; i++) {
    if (Math.round((fit.rises[i] ?? 0) * 1000) !== 0) oneString = false;
    else if (i > 0) oneString = (common === 0 ? roundedShift(fit.shifts[i]) : Math.round((roundedShift(fit.shifts[i]) - common) * 1000) / 1000) === 0;
  }
  if (oneString) {
    const first = roundedShift(fit.shifts[0]);
    return `${first === 0 ? "[<" : `[${threeDecimals(first)} <`}${codes.join("")}>] TJ`;
  }
  // Written piece by piece into one list and joined once: the string is kept with its line, and one
  // added to piece by piece would be kept as a chain of all its pieces.
  const parts = shownParts;
  parts.length = 0;
  let open = false; // whether a TJ array is open, its last hex string too
  let written = false;
  let rise = 0;
  const close = () => {
    if (open) parts.push(">] TJ");
    open = false;
  };
  const riseOf = (i: number) => Math.round((fit.rises[i] ?? 0) * 1000) / 1000;
  const shiftOf = (i: number) => (i === 0 || common === 0 ? roundedShift(fit.shifts[i]) : Math.round((roundedShift(fit.shifts[i]) - common) * 1000) / 1000);
  for (let i = 0; i < codes.length; ) {
    const wanted = riseOf(i);
    if (wanted !== rise) {
      close();
      parts.push(written ? " " : "", `${threeDecimals(wanted)} Ts`);
      written = true;
      rise = wanted;
    }
    const shift = shiftOf(i);
    // Glyphs with no shift between them share one hex string.
    if (shift !== 0 || !open) {
      if (!open) parts.push(written ? " [" : "[");
      else parts.push("> ");
      open = written = true;
      parts.push(shift === 0 ? "<" : `${threeDecimals(shift)} <`);
    }
    parts.push(codes[i]!);
    for (i++; i < codes.length && shiftOf(i) === 0 && riseOf(i) === rise; i++) parts.push(codes[i]!);
  }
  close();
  if (rise !== 0) parts.push(" 0 Ts");
  return parts.join("");
}

// The pieces of the glyph operators being written, the list kept for the next call.
const shownParts: string[] = [];

/**
 * Whether a shaped run's glyphs, read in the order shown through the characters each one was put into the
 * subset under, give exactly the text, and readers that place glyphs by where they stand find them as
 * one word: every glyph stands for characters of its own (no glyph of a cluster is left without), none
 * is raised or lowered off the baseline, none is moved back over the one before, and within a word each
 * glyph follows the one before with no gap but the run's character spacing (which readers count in the
 * glyph's width): a gap there is taken for a blank.
 */
export function readsAsText(glyphs: readonly ShapedGlyph[], fit: FittedRun, text: string, common = 0): boolean {
  if (glyphs.length === 0) return false;
  let at = 0;
  for (let i = 0; i < glyphs.length; i++) {
    const glyph = glyphs[i]!;
    const piece = glyph.text;
    if (piece === "" || roundedShift(fit.rises[i]) !== 0 || !text.startsWith(piece, at)) return false;
    const shift = roundedShift(fit.shifts[i]);
    if (shift > 0) return false;
    if (i > 0 && !glyph.blank && !glyphs[i - 1]!.blank && Math.round((shift - common) * 1000) !== 0) return false;
    at += piece.length;
  }
  return at === text.length;
}

/**
 * The widest room between two words of a right to left run, its blanks included, in thousandths of the
 * font size, that leaves the words in one line for readers that place glyphs by where they stand. Much
 * wider (poppler: about an em), they take the words for columns of their own and put those in left to
 * right order, so that the line reads backwards.
 */
const WIDEST_WORD_GAP = 800;

/**
 * Whether the words of a run stand close enough together to be read as one line: a run narrower than
 * its cells gives the room it has left to its blanks, and a short line of two words may have an em and
 * more between them.
 */
export function wordsCloseTogether(glyphs: readonly ShapedGlyph[], fit: FittedRun, unitsPerEm: number): boolean {
  let room = 0; // from the last glyph that is not a blank, over the blanks after it
  let afterWord = false;
  let inGap = false;
  for (let i = 0; i < glyphs.length; i++) {
    const glyph = glyphs[i]!;
    const before = -roundedShift(fit.shifts[i]);
    if (glyph.blank) {
      if (afterWord) {
        room += before + (glyph.width * 1000) / unitsPerEm;
        inGap = true;
      }
      continue;
    }
    if (inGap && ((room + before) * fit.scale) / 100 > WIDEST_WORD_GAP) return false;
    room = 0;
    inGap = false;
    afterWord = true;
  }
  return true;
}

/** How a run the shaper gave no glyphs for is drawn: unscaled, from its first cell. */
const UNFITTED: FittedRun = { scale: 100, offset: 0, shifts: [], rises: [] };

/** A face of the page: its resource name and how it encodes text (as a PDF hex string, glyphs kept). */
export interface PageFace {
  name: string;
  encode(text: string): string;
}

/** A face of the document: a style of the screenplay font, or a fallback face by number. */
export type FaceKey = LayoutStyle | number;

/** One run of a printed line: its face, how its glyphs are shown ("<...> Tj" or "[...] TJ"), where it starts and how it is scaled. */
export interface PrintedPiece {
  face: FaceKey;
  show: string;
  /** Points from the line's start. */
  offset: number;
  /** Horizontal scaling, in percent (100: none). */
  scale: number;
  /** Character spacing, in points (none: 0). */
  spacing?: number;
  /**
   * For a run of a fallback face: the characters its glyphs stand for (a PDF string), for readers that
   * take text out of the PDF, or "" where its glyphs, read one by one through the face's character map,
   * already say them.
   */
  actualText?: string;
}

/** A line printed in more than one face, or out of logical order: its runs, and the cells it takes. */
export interface PiecedLine {
  pieces: PrintedPiece[];
  cells: number;
}

/** A printed line: text in the item's own style of the screenplay font, or runs of several faces. */
export type PrintedLine = string | PiecedLine;

function isEmpty(line: PrintedLine): boolean {
  return typeof line === "string" ? line === "" : line.pieces.length === 0;
}

/**
 * The content of one page: the highlight bands first (so that no band covers a letter), then every
 * item's text in black, each on its baseline. Written as content operators directly: a long script has
 * thousands of runs, and drawing them one call at a time costs more than the rest of the export.
 */
export function pageContent(
  page: LayoutPage,
  texts: readonly PrintedLine[],
  faceOf: (face: FaceKey) => PageFace,
  highlighted: readonly string[],
): string {
  const { fontSize, lineHeight } = PAGE_GEOMETRY;
  const out: string[] = [];
  if (highlighted.length > 0) {
    page.items.forEach((item, i) => {
      const colour = itemColourIndex(item.parts, highlighted);
      const text = texts[i]!;
      if (colour === null || isEmpty(text)) return;
      const [r, g, b] = HIGHLIGHT_COLOURS[colour].rgb;
      const width = typeof text === "string" ? textWidth(text) : text.cells * CELL_WIDTH;
      out.push(`${num(r)} ${num(g)} ${num(b)} rg ${num(item.x)} ${num(item.y - BAND_DROP)} ${num(width)} ${num(lineHeight)} re f`);
    });
  }
  const size = num(fontSize);
  let face: PageFace | null = null;
  let scale = 100;
  let spacing = 0;
  // Where the last line of text started, in thousandths of a point: each run is moved to from there
  // ("Td"), in less than half the bytes of setting the whole text matrix. Whole thousandths, so that the
  // moves add up to exactly where each run starts.
  let lineX = 0;
  let lineY = 0;
  const moveTo = (x: number, y: number) => {
    const toX = Math.round(x * 1000);
    const toY = Math.round(y * 1000);
    const move = `${thousandths(toX - lineX)} ${thousandths(toY - lineY)} Td`;
    lineX = toX;
    lineY = toY;
    return move;
  };
  const use = (key: FaceKey) => {
    if (face === null) out.push("0 0 0 rg", "BT");
    const wanted = faceOf(key);
    if (wanted !== face) out.push(`/${wanted.name} ${size} Tf`);
    face = wanted;
    return wanted;
  };
  page.items.forEach((item, i) => {
    const text = texts[i]!;
    if (isEmpty(text)) return;
    if (typeof text === "string") {
      const wanted = use(item.style);
      if (scale !== 100) out.push("100 Tz");
      scale = 100;
      if (spacing !== 0) out.push("0 Tc");
      spacing = 0;
      out.push(`${moveTo(item.x, item.y)} ${wanted.encode(text)} Tj`);
      return;
    }
    for (const piece of text.pieces) {
      use(piece.face);
      if (piece.scale !== scale) out.push(`${thousandths(Math.round(piece.scale * 1000))} Tz`);
      scale = piece.scale;
      const wanted = piece.spacing ?? 0;
      if (wanted !== spacing) out.push(`${spacingNum(wanted)} Tc`);
      spacing = wanted;
      const show = `${moveTo(item.x + piece.offset, item.y)} ${piece.show}`;
      // Each run of a fallback face is a span of its own, so that a reader can tell where it starts and ends.
      if (piece.actualText === undefined) out.push(show);
      else out.push(piece.actualText === "" ? `/Span BMC ${show} EMC` : `/Span <</ActualText ${piece.actualText}>> BDC ${show} EMC`);
    }
  });
  if (face !== null) out.push("ET");
  return out.join("\n");
}

/** A printed line kept to be printed again. */
type PrintedAgain = KeptLine<PrintedPiece>;

// A line cut anew has no operators cut around its glyphs yet, and most have no character that no face
// has: one empty list stands for either in every such line, of which an export keeps thousands.
const NO_OPERATORS: readonly (GlyphOperators | null)[] = [];
const NO_MISSING: readonly string[] = [];

// The lines of the last export that cut lines, for the next (see KeptLines).
const keptLines = new KeptLines<PrintedAgain>();

/**
 * Which face prints each character of an export: the screenplay font's styles (by their files), and for
 * each character they lack, its fallback face (by its number among the faces kept), or none.
 */
function faceAssignment(fonts: ScreenplayFonts, wanted: ReadonlyMap<LayoutStyle, ReadonlySet<number>>, fallback: FallbackFaces): string {
  let key = FACE_ORDER.map((style) => fileKey(fonts[style])).join(" ");
  for (const style of FACE_ORDER) {
    const set = wanted.get(style);
    if (!set) continue;
    key += `\n${style}`;
    for (const cp of [...set].sort((a, b) => a - b)) {
      const n = fallback.faceOf(cp, style);
      key += ` ${cp}:${n === undefined ? "" : keptLines.numberOf(fallback.faces[n]!.face)}`;
    }
  }
  return key;
}

/** Draws the layout's pages with the embedded (subset) screenplay font and returns the PDF's bytes. */
export async function drawScreenplayPdf(layout: ScreenplayLayout, options: DrawPdfOptions): Promise<Uint8Array> {
  return (await drawScreenplayPdfReporting(layout, options)).bytes;
}

/** As `drawScreenplayPdf`, and also tells which characters no font could draw. */
export async function drawScreenplayPdfReporting(layout: ScreenplayLayout, options: DrawPdfOptions): Promise<DrawnPdf> {
  const { pageWidth, pageHeight, fontSize } = PAGE_GEOMETRY;
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const coverage = new GlyphCoverage(options.fonts);
  const faces = {} as Record<LayoutStyle, StyleEncoder & { font: PDFFont }>;
  for (const style of FACE_ORDER) {
    // A subset font is named with a six-letter tag and "+", so that readers know it is a subset.
    const customName = `${subsetTag()}+${coverage.postscriptName(style)}`;
    const font = await doc.embedFont(options.fonts[style], { subset: true, customName });
    faces[style] = { font, ...textEncoder(font, mapsCharactersOneByOne(options.fonts[style])) };
  }

  const highlighted = options.highlightParts ?? [];
  if (options.title) doc.setTitle(options.title);
  if (options.author) doc.setAuthor(options.author);
  if (highlighted.length > 0 && options.highlightSubject) doc.setSubject(options.highlightSubject);
  doc.setCreator("QuillFrame Writer");
  doc.setProducer("QuillFrame");
  doc.setCreationDate(new Date());

  const pages = layout.pages.length > 0 ? layout.pages : [{ kind: "body" as const, number: 1, items: [] }];
  // Every line as it prints: control characters dropped, composed where it can be. Lines of characters
  // the screenplay font has print as they are; the others are cut into runs once the fallback faces of
  // the characters the screenplay font lacks are known (one look-up for the whole export).
  const lines = pages.map((page) => page.items.map((item) => printableLine(item.text, item.style, coverage)));
  const wanted = fallbackCharacters(lines.flat(), (cp, style) => coverage.has(cp, style));
  const fallback: FallbackFaces =
    options.fallbackFonts && wanted.size > 0 ? await loadFallbackFaces(wanted, options.fallbackFonts) : NO_FALLBACK_FACES;
  const fallbackFonts: PDFFont[] = [];
  for (const face of fallback.faces) fallbackFonts.push(embedParsedFace(doc, face.face, face.bytes, `${subsetTag()}+${face.postscriptName}`));
  const fontOf = (key: FaceKey): PDFFont => (typeof key === "number" ? fallbackFonts[key]! : faces[key].font);
  const glyphCodes: (GlyphEncoder | null)[] = fallbackFonts.map(glyphEncoder);

  // Lines kept from the last export hold while each character goes to the same face: the screenplay
  // font's styles, and the fallback face (kept for the run of the program) of each character it lacks.
  const assignment = faceAssignment(options.fonts, wanted, fallback);
  const earlier = keptLines.linesFor(assignment);
  const numberOfFace = new Map<object, number>(fallback.faces.map((face, n) => [face.face, n]));

  /**
   * Gives the codes of the last export again, in its order, before anything else is encoded: the subsets
   * then give every glyph it had the same code, and a line kept from it prints as it is. The styles whose
   * lines print as they are: every code came out the same (the fallback faces in the same order, each of
   * their glyphs and each character of the style told by its code); none where the fallback faces' did not.
   */
  const codesGivenAgain = ({ styles, faces: faceOrder, tables }: ExportCodes): ReadonlySet<LayoutStyle> => {
    const same = new Set<LayoutStyle>();
    if (faceOrder.length !== fallback.faces.length || faceOrder.some((face, n) => face !== fallback.faces[n]!.face)) return same;
    for (let n = 0; n < faceOrder.length; n++) {
      const table = tables.get(faceOrder[n]!);
      const encode = glyphCodes[n];
      if (table === undefined || !encode) return same;
      for (let code = 1; code < table.length; code++) {
        const glyph = table[code];
        if (glyph === undefined || encode(glyph.id, glyph.text) !== subsetCode(code)) return same;
      }
    }
    // A style whose text is not encoded character by character (its face joins or substitutes letters)
    // cannot be given its codes again: its lines get this export's. The characters of one that is are
    // given in the order they were first encoded (the map's), which is the order their codes were made in.
    nextStyle: for (const style of FACE_ORDER) {
      const before = styles.get(style);
      if (before === undefined || before === null || faces[style].codes === null) continue;
      for (const [ch, code] of before) {
        if (faces[style].encode(ch) !== `<${code}>`) continue nextStyle;
      }
      same.add(style);
    }
    return same;
  };
  const sameCodes = earlier.lines.size > 0 ? codesGivenAgain(earlier.codes) : new Set<LayoutStyle>();

  // The runs of the screenplay font between those of other faces are mostly a few short texts (a comma
  // and a blank, a full stop, a name) written over and over: each is encoded once per style.
  const shownShort = new Map<LayoutStyle, Map<string, string>>();
  const shownInStyle = (text: string, style: LayoutStyle): string => {
    if (text.length > MOST_UNITS_SHOWN_AGAIN) return `${faces[style].encode(text)} Tj`;
    let known = shownShort.get(style);
    if (!known) shownShort.set(style, (known = new Map()));
    let show = known.get(text);
    if (show === undefined) {
      if (known.size >= MOST_SHORT_TEXTS) known.clear();
      known.set(text, (show = `${faces[style].encode(text)} Tj`));
    }
    return show;
  };

  /**
   * A line cut into runs, each shaped in its face, its glyphs put into the face's subset, and placed in
   * its cells: as this export prints it, kept for the next.
   */
  const cutLine = (text: string, style: LayoutStyle): PrintedAgain => {
    const missing: string[] = [];
    const runs = printedRuns(text, (cp) => {
      if (coverage.has(cp, style)) return "screenplay";
      const face = fallback.faceOf(cp, style);
      if (face !== undefined) return face;
      missing.push(String.fromCodePoint(cp));
      return "missing";
    });
    for (const ch of missing) coverage.missing.add(ch);
    const pieces: PrintedPiece[] = [];
    const pieceFaces: (LayoutStyle | object)[] = [];
    const shownTexts: (string | null)[] = [];
    let cells = 0;
    for (const run of runs) {
      cells = run.cell + run.cells;
      if (run.source === "screenplay" || run.source === "missing") {
        const shown = run.source === "missing" ? "?" : shownText(run);
        pieces.push({ face: style, show: shownInStyle(shown, style), offset: run.cell * CELL_WIDTH, scale: 100, spacing: 0 });
        pieceFaces.push(style);
        shownTexts.push(shown);
        continue;
      }
      // The run shaped in its face (right to left ones too are given in logical order), its glyphs put
      // into the face's subset under the characters they stand for, and placed in the run's cells.
      const shaped = fallback.shape(run.source, run.text, run.rtl);
      const shown = shownText(run);
      const encode = glyphCodes[run.source];
      let show: string;
      let fit: FittedRun = UNFITTED;
      let common = 0;
      const glyphs = shaped.glyphs;
      const byGlyph = !!encode && glyphs.length > 0;
      if (byGlyph) {
        fit = fitShapedRun(glyphs, shaped.unitsPerEm, fontSize, run.cells);
        const codes = new Array<string>(glyphs.length);
        for (let i = 0; i < glyphs.length; i++) {
          const g = glyphs[i]!;
          codes[i] = encode(g.id, g.text);
        }
        common = commonShift(fit, codes.length);
        show = shownGlyphs(codes, fit, common);
      } else {
        show = `${fontOf(run.source).encodeText(shown).toString()} Tj`;
      }
      // Shaped glyphs may be joined, reordered or moved back over their letter: the run says which
      // characters it shows (right to left ones in the order shown, as readers expect of placed text), so
      // that text taken out of the PDF reads as written. Where the glyphs of a left to right run say it
      // themselves, the run's text is left to them: on most pages that text is a third of the content.
      // Right to left runs keep theirs where their words stand far apart: readers would take them for
      // columns, and put them in the wrong order.
      const readable = !!encode && readsAsText(glyphs, fit, shown, common) && (!run.rtl || wordsCloseTogether(glyphs, fit, shaped.unitsPerEm));
      const actualText = readable ? "" : utf16Hex(shown);
      pieces.push({ face: run.source, show, offset: run.cell * CELL_WIDTH + fit.offset, scale: fit.scale, spacing: spacingOf(common, fontSize), actualText });
      pieceFaces.push(fallback.faces[run.source]!.face);
      shownTexts.push(byGlyph ? null : shown);
    }
    return { pieces, faces: pieceFaces, shown: shownTexts, operators: NO_OPERATORS, cells, missing: missing.length > 0 ? missing : NO_MISSING };
  };

  /**
   * A line kept from the last export: as it is where this export gave that one's codes again, else
   * printed again with this export's codes (its glyphs, known by the codes that export gave them, put
   * into this export's subsets in the order shown). Null where a code cannot be told.
   */
  const printedAgain = (line: PrintedAgain, style: LayoutStyle, tables: CodeTables): PrintedAgain | null => {
    if (sameCodes.has(style)) {
      for (const ch of line.missing) coverage.missing.add(ch);
      return line;
    }
    const pieces: PrintedPiece[] = [];
    const operators: (GlyphOperators | null)[] = [];
    for (let i = 0; i < line.pieces.length; i++) {
      const { show, offset, scale, spacing, actualText } = line.pieces[i]!;
      const face = line.faces[i]!;
      const shown = line.shown[i] ?? null;
      let glyphs = line.operators[i] ?? null;
      if (typeof face === "string") {
        const own = face as LayoutStyle;
        pieces.push({ face: own, show: `${faces[own].encode(shown!)} Tj`, offset, scale, spacing, actualText });
        operators.push(null);
        continue;
      }
      const n = numberOfFace.get(face);
      if (n === undefined) return null;
      const encode = glyphCodes[n];
      if (shown !== null) pieces.push({ face: n, show: `${fontOf(n).encodeText(shown).toString()} Tj`, offset, scale, spacing, actualText });
      else {
        const givenFor = tables.get(face);
        if (glyphs === null && givenFor) glyphs = glyphOperators(show, givenFor);
        if (!encode || glyphs === null) return null;
        pieces.push({ face: n, show: operatorsWithCodes(glyphs, encode), offset, scale, spacing, actualText });
      }
      operators.push(glyphs);
    }
    for (const ch of line.missing) coverage.missing.add(ch);
    return { pieces, faces: line.faces, shown: line.shown, operators, cells: line.cells, missing: line.missing };
  };

  // The lines of this export, each cut once however often it comes back (cues, parentheticals and
  // transitions do); kept, within MOST_KEPT_UNITS, for the next export to print again.
  // By style, then by text: the texts are the layout's own strings, each hashed once for both maps.
  const thisExport = new Map<LayoutStyle, Map<string, PrintedAgain>>();
  let keptUnits = 0;
  const lineOf = (text: string, style: LayoutStyle): PiecedLine => {
    let ofStyle = thisExport.get(style);
    let line = ofStyle?.get(text);
    if (line) return line;
    const before = earlier.lines.get(style)?.get(text);
    line = (before && printedAgain(before, style, earlier.codes.tables)) ?? cutLine(text, style);
    if (keptUnits + text.length <= MOST_KEPT_UNITS) {
      if (!ofStyle) thisExport.set(style, (ofStyle = new Map()));
      ofStyle.set(text, line);
      keptUnits += text.length;
    }
    return line;
  };

  pages.forEach((layoutPage, p) => {
    const page = doc.addPage([pageWidth, pageHeight]);
    const texts: PrintedLine[] = lines[p]!.map((line, i) => (line.plain ? line.text : lineOf(line.text, layoutPage.items[i]!.style)));
    const onPage = new Map<FaceKey, PageFace>();
    const faceOf = (key: FaceKey): PageFace => {
      let face = onPage.get(key);
      if (!face) {
        const font = fontOf(key);
        // Short names of the page's own (the faces of a line change often): the screenplay font's
        // styles first, then the fallback faces.
        const name = `F${typeof key === "number" ? FACE_ORDER.length + key : FACE_ORDER.indexOf(key)}`;
        page.node.setFontDictionary(PDFName.of(name), font.ref);
        face = { name, encode: typeof key === "number" ? (text) => font.encodeText(text).toString() : faces[key].encode };
        onPage.set(key, face);
      }
      return face;
    };
    const content = pageContent(layoutPage, texts, faceOf, highlighted);
    if (content === "") return;
    // Compressed here with a faster deflate than the PDF library's own.
    const stream = doc.context.stream(zlibSync(new TextEncoder().encode(content), { level: CONTENT_DEFLATE_LEVEL }), { Filter: PDFName.of("FlateDecode") });
    page.node.addContentStream(doc.context.register(stream));
  });
  const tables = new Map<object, readonly (GivenGlyph | undefined)[]>();
  fallback.faces.forEach((face, n) => {
    const encode = glyphCodes[n];
    if (encode) tables.set(face.face, encode.given);
  });
  keptLines.keep(assignment, thisExport, {
    styles: new Map(FACE_ORDER.map((style) => [style, faces[style].codes])),
    faces: fallback.faces.map((face) => face.face),
    tables,
  });
  return { bytes: await doc.save(), unprintable: [...coverage.missing] };
}
