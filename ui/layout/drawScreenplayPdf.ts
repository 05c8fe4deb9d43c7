import { zlibSync } from "fflate";
import { PDFDocument, PDFName } from "pdf-lib";
import { PAGE_GEOMETRY } from "./geometry";
import type { FallbackFontService } from "../desktop/fallbackFonts";
import { exportMemory } from "./exportMemory";
import { ExportFaces, FACE_ORDER } from "./exportFaces";
import { fallbackCharacters, loadFallbackFaces, NO_FALLBACK_FACES, type FallbackFaces } from "./fallbackFaces";
import type { GivenGlyph } from "./embeddedGlyphs";
import { pageContent, type FaceKey, type PageFace, type PiecedLine, type PrintedLine } from "./pageContent";
import { codesGivenAgain, faceAssignment, printedAgain, type AgainContext } from "./printAgain";
import { GlyphCoverage, printableLine } from "./printableText";
import { printLine, type LineContext, type PrintedAgain } from "./printLine";
import { fontkit, type ScreenplayFonts } from "./screenplayFonts";
import { lineKind, type LineKind } from "./keptLines";
import { rightToLeft } from "./lineDirection";
import type { LayoutStyle, ScreenplayLayout } from "./types";

/**
 * The PDF of a laid-out screenplay. Lines the screenplay font prints alone are written as they are; each
 * other line takes one path to the page (printLine): cut into runs, each run shaped, placed and encoded;
 * `pageContent` writes the lines of a page. What is kept from one export to the next is exportMemory's.
 */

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

// Pages of shaped text are mostly hex codes of glyphs and characters, two to five times the bytes of a
// page in Latin letters: their deflate is the largest part of such an export. This level makes it about
// a third faster than the default (6) for a few percent more bytes. Written as literal strings of the
// bytes themselves instead, a page has a quarter fewer bytes, but the export of a script in seven
// alphabets is only a few percent faster (storing the content byte by byte takes back part of what the
// deflate saves): hex strings are kept.
const CONTENT_DEFLATE_LEVEL = 3;
/**
 * How much text (UTF-16 units) an export keeps cut and shaped for the next one, which stays in memory
 * between exports (about a hundred bytes a unit): a long script's lines past it are cut at every export.
 */
const MOST_KEPT_UNITS = 300_000;

/** Draws the layout's pages with the embedded (subset) screenplay font and returns the PDF's bytes. */
export async function drawScreenplayPdf(layout: ScreenplayLayout, options: DrawPdfOptions): Promise<Uint8Array> {
  return (await drawScreenplayPdfReporting(layout, options)).bytes;
}

/** As `drawScreenplayPdf`, and also tells which characters no font could draw. */
export async function drawScreenplayPdfReporting(layout: ScreenplayLayout, options: DrawPdfOptions): Promise<DrawnPdf> {
  const { pageWidth, pageHeight } = PAGE_GEOMETRY;
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const coverage = new GlyphCoverage(options.fonts);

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
  const faces = await ExportFaces.embed(doc, options.fonts, coverage, fallback);

  // Lines kept from the last export hold while each character goes to the same face: the screenplay
  // font's styles, and the fallback face (kept for the run of the program) of each character it lacks.
  const keptLines = exportMemory.keptLines;
  const assignment = faceAssignment(options.fonts, wanted, fallback);
  const earlier = keptLines.linesFor(assignment);
  const again: AgainContext = {
    sameCodes: earlier.lines.size > 0 ? codesGivenAgain(earlier.codes, faces, fallback) : new Set<LayoutStyle>(),
    faces,
    numberOfFace: new Map<object, number>(fallback.faces.map((face, n) => [face.face, n])),
    coverage,
  };
  const context: LineContext = { coverage, fallback, faces };

  // The lines of this export, each cut once however often it comes back (cues, parentheticals and
  // transitions do); kept, within MOST_KEPT_UNITS, for the next export to print again.
  // By kind (style and direction), then by text: the texts are the layout's own strings, each hashed
  // once for both maps.
  const thisExport = new Map<LineKind, Map<string, PrintedAgain>>();
  let keptUnits = 0;
  const lineOf = (text: string, style: LayoutStyle, rtl: boolean): PiecedLine => {
    const kind = lineKind(style, rtl);
    let ofKind = thisExport.get(kind);
    let line = ofKind?.get(text);
    if (line) return line;
    const before = earlier.lines.get(kind)?.get(text);
    line = (before && printedAgain(before, style, earlier.codes.tables, again)) ?? printLine(text, style, context, rtl);
    if (keptUnits + text.length <= MOST_KEPT_UNITS) {
      if (!ofKind) thisExport.set(kind, (ofKind = new Map()));
      ofKind.set(text, line);
      keptUnits += text.length;
    }
    return line;
  };

  pages.forEach((layoutPage, p) => {
    const page = doc.addPage([pageWidth, pageHeight]);
    // A line of a right-to-left paragraph is set right to left even where the screenplay font prints it whole.
    const texts: PrintedLine[] = lines[p]!.map((line, i) => {
      const item = layoutPage.items[i]!;
      const rtl = rightToLeft(item);
      return line.plain && !rtl ? line.text : lineOf(line.text, item.style, rtl);
    });
    const onPage = new Map<FaceKey, PageFace>();
    const faceOf = (key: FaceKey): PageFace => {
      let face = onPage.get(key);
      if (!face) {
        const font = faces.fontOf(key);
        // Short names of the page's own (the faces of a line change often): the screenplay font's
        // styles first, then the fallback faces.
        const name = `F${typeof key === "number" ? FACE_ORDER.length + key : FACE_ORDER.indexOf(key)}`;
        page.node.setFontDictionary(PDFName.of(name), font.ref);
        face = { name, encode: typeof key === "number" ? (text) => font.encodeText(text).toString() : faces.styles[key].encode };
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
    const encode = faces.glyphCodes[n];
    if (encode) tables.set(face.face, encode.given);
  });
  keptLines.keep(assignment, thisExport, {
    styles: new Map(FACE_ORDER.map((style) => [style, faces.styles[style].codes])),
    faces: fallback.faces.map((face) => face.face),
    tables,
  });
  return { bytes: await doc.save(), unprintable: [...coverage.missing] };
}
