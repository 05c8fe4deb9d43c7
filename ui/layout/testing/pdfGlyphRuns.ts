// Reads the glyphs of our own PDF's shaped runs back, for tests: each run marked with its text
// (its ActualText, else what its glyphs stand for in the face's ToUnicode map), the glyphs it shows in order, and the outlines of those glyphs in the embedded subset, so
// that a test can compare them with the outlines of the glyphs another shaper gives for the same font.
// Only what our writer writes is read: hex strings in "Tj" and "TJ", one face set by "Tf", Identity
// CIDToGIDMap subsets.
import { unzlibSync } from "fflate";
import { PDFArray, PDFDict, PDFDocument, PDFName, PDFRawStream, PDFRef, type PDFObject } from "pdf-lib";
import { fontkit } from "../screenplayFonts";

export interface GlyphRun {
  /** The run's ActualText, else the characters of its glyphs. */
  text: string;
  /** The embedded face's name, without its subset tag. */
  face: string;
  /** The glyphs shown, by their outlines (SVG paths) in the embedded subset. */
  outlines: string[];
  /** Rises ("Ts") used inside the run, in points. */
  rises: number[];
  /** Whether the run states its text (an ActualText) rather than leaving it to its glyphs. */
  stated: boolean;
}

function decoded(stream: PDFRawStream): Uint8Array {
  const filter = stream.dict.get(PDFName.of("Filter"));
  return filter ? unzlibSync(stream.contents) : stream.contents;
}

function utf16(hex: string): string {
  let text = "";
  for (let i = 4; i + 4 <= hex.length; i += 4) text += String.fromCharCode(parseInt(hex.slice(i, i + 4), 16));
  return text;
}

type Outline = (code: number) => string;

/** What each code of a face stands for, as our writer's ToUnicode maps give it (single codes). */
function codeTexts(map: PDFRawStream | undefined): Map<number, string> {
  const texts = new Map<number, string>();
  if (!map) return texts;
  const text = new TextDecoder("latin1").decode(decoded(map));
  for (const m of text.matchAll(/<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]*)>/g)) texts.set(parseInt(m[1]!, 16), utf16(`FEFF${m[2]}`));
  return texts;
}

export async function glyphRunsOfFirstPage(bytes: Uint8Array): Promise<GlyphRun[]> {
  const doc = await PDFDocument.load(bytes);
  const page = doc.getPages()[0]!;
  const lookup = <T extends PDFObject>(o: PDFObject | undefined) => (o instanceof PDFRef ? doc.context.lookup(o) : o) as T;
  const fontsDict = lookup<PDFDict>(lookup<PDFDict>(page.node.Resources()!).get(PDFName.of("Font")));
  const faces = new Map<string, { name: string; outline: Outline; texts: Map<number, string> }>();
  for (const [key, ref] of fontsDict.entries()) {
    const font = lookup<PDFDict>(ref);
    const baseName = lookup<PDFName>(font.get(PDFName.of("BaseFont"))).asString().slice(1);
    const descendant = lookup<PDFDict>(lookup<PDFArray>(font.get(PDFName.of("DescendantFonts")))?.get(0));
    const descriptor = descendant ? lookup<PDFDict>(descendant.get(PDFName.of("FontDescriptor"))) : undefined;
    const file = descriptor ? lookup<PDFRawStream>(descriptor.get(PDFName.of("FontFile2")) ?? descriptor.get(PDFName.of("FontFile3"))) : undefined;
    let outline: Outline = () => "?";
    if (file) {
      const face = fontkit.create(new Uint8Array(decoded(file)));
      const cache = new Map<number, string>();
      outline = (code) => {
        let path = cache.get(code);
        if (path === undefined) cache.set(code, (path = face.getGlyph(code).path.toSVG()));
        return path;
      };
    }
    faces.set(key.asString().slice(1), { name: baseName.replace(/^[A-Z]{6}\+/, ""), outline, texts: codeTexts(lookup<PDFRawStream>(font.get(PDFName.of("ToUnicode")))) });
  }
  const contents = page.node.Contents();
  const streams = contents instanceof PDFArray ? contents.asArray().map((r) => lookup<PDFRawStream>(r)) : [lookup<PDFRawStream>(contents as unknown as PDFRef)];
  const content = streams.map((s) => new TextDecoder("latin1").decode(decoded(s))).join("\n");

  const runs: GlyphRun[] = [];
  let face: { name: string; outline: Outline; texts: Map<number, string> } | undefined;
  let open: GlyphRun | null = null;
  // A run without its ActualText: its text is gathered from its glyphs.
  let byGlyphs = false;
  const tokens = /\/([^\s/]+) [\d.]+ Tf|\/Span <<\/ActualText <([0-9A-F]+)>>> BDC|\/Span BMC|EMC|(-?[\d.]+) Ts|\[([^\]]*)\] TJ|<([0-9A-Fa-f]*)> Tj/g;
  for (const m of content.matchAll(tokens)) {
    if (m[1] !== undefined) face = faces.get(m[1]);
    else if (m[2] !== undefined || m[0] === "/Span BMC") {
      byGlyphs = m[2] === undefined;
      open = { text: byGlyphs ? "" : utf16(m[2]!), face: face?.name ?? "", outlines: [], rises: [], stated: !byGlyphs };
    } else if (m[0] === "EMC") {
      if (open) runs.push(open);
      open = null;
    } else if (m[3] !== undefined) {
      if (open && Number(m[3]) !== 0) open.rises.push(Number(m[3]));
    } else if (open && face) {
      if (open.outlines.length === 0) open.face = face.name;
      const hex = m[4] !== undefined ? [...m[4].matchAll(/<([0-9A-Fa-f]*)>/g)].map((h) => h[1]!).join("") : m[5]!;
      for (let i = 0; i + 4 <= hex.length; i += 4) {
        const code = parseInt(hex.slice(i, i + 4), 16);
        open.outlines.push(face.outline(code));
        if (byGlyphs) open.text += face.texts.get(code) ?? "\uFFFD";
      }
    }
  }
  return runs;
}
