// Reads the glyphs of our own PDF's shaped runs back, for tests: each run marked with its text
// (ActualText), the glyphs it shows in order, and the outlines of those glyphs in the embedded subset, so
// that a test can compare them with the outlines of the glyphs another shaper gives for the same font.
// Only what our writer writes is read: literal strings (every bracket escaped) or hex strings in "Tj" and
// "TJ", one face set by "Tf", Identity CIDToGIDMap subsets.
import { unzlibSync } from "fflate";
import { PDFArray, PDFDict, PDFDocument, PDFName, PDFRawStream, PDFRef, type PDFObject } from "pdf-lib";
import { fontkit } from "../screenplayFonts";

export interface GlyphRun {
  /** The run's ActualText. */
  text: string;
  /** The embedded face's name, without its subset tag. */
  face: string;
  /** The glyphs shown, by their outlines (SVG paths) in the embedded subset. */
  outlines: string[];
  /** Rises ("Ts") used inside the run, in points. */
  rises: number[];
}

function decoded(stream: PDFRawStream): Uint8Array {
  const filter = stream.dict.get(PDFName.of("Filter"));
  return filter ? unzlibSync(stream.contents) : stream.contents;
}

// A literal string whose brackets are all escaped, or a hex string.
const STRING = String.raw`\((?:\\[\s\S]|[^\\()])*\)|<[0-9A-Fa-f]*>`;
const ESCAPED: Record<string, number> = { n: 0x0a, r: 0x0d, t: 0x09, b: 0x08, f: 0x0c };

/** The bytes of a string operand as it is written ("(...)" or "<...>"). */
export function stringBytes(written: string): number[] {
  const bytes: number[] = [];
  const body = written.slice(1, -1);
  if (written.startsWith("<")) {
    for (let i = 0; i + 2 <= body.length; i += 2) bytes.push(parseInt(body.slice(i, i + 2), 16));
    return bytes;
  }
  for (let i = 0; i < body.length; i++) {
    if (body[i] !== "\\") {
      bytes.push(body.charCodeAt(i));
      continue;
    }
    const octal = /^[0-7]{1,3}/.exec(body.slice(i + 1, i + 4));
    if (octal) {
      bytes.push(parseInt(octal[0], 8) & 0xff);
      i += octal[0].length;
    } else {
      i++;
      bytes.push(ESCAPED[body[i]!] ?? body.charCodeAt(i));
    }
  }
  return bytes;
}

function utf16(written: string): string {
  const bytes = stringBytes(written);
  let text = "";
  for (let i = 2; i + 2 <= bytes.length; i += 2) text += String.fromCharCode((bytes[i]! << 8) | bytes[i + 1]!);
  return text;
}

type Outline = (code: number) => string;

export async function glyphRunsOfFirstPage(bytes: Uint8Array): Promise<GlyphRun[]> {
  const doc = await PDFDocument.load(bytes);
  const page = doc.getPages()[0]!;
  const lookup = <T extends PDFObject>(o: PDFObject | undefined) => (o instanceof PDFRef ? doc.context.lookup(o) : o) as T;
  const fontsDict = lookup<PDFDict>(lookup<PDFDict>(page.node.Resources()!).get(PDFName.of("Font")));
  const faces = new Map<string, { name: string; outline: Outline }>();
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
    faces.set(key.asString().slice(1), { name: baseName.replace(/^[A-Z]{6}\+/, ""), outline });
  }
  const contents = page.node.Contents();
  const streams = contents instanceof PDFArray ? contents.asArray().map((r) => lookup<PDFRawStream>(r)) : [lookup<PDFRawStream>(contents as unknown as PDFRef)];
  const content = streams.map((s) => new TextDecoder("latin1").decode(decoded(s))).join("\n");

  const runs: GlyphRun[] = [];
  let face: { name: string; outline: Outline } | undefined;
  let open: GlyphRun | null = null;
  const tokens = new RegExp(String.raw`\/([^\s/]+) [\d.]+ Tf|\/Span <<\/ActualText (${STRING})>> BDC|EMC|(-?[\d.]+) Ts|\[((?:${STRING}|[^\]()<])*)\] TJ|(${STRING}) Tj`, "g");
  for (const m of content.matchAll(tokens)) {
    if (m[1] !== undefined) face = faces.get(m[1]);
    else if (m[2] !== undefined) open = { text: utf16(m[2]), face: face?.name ?? "", outlines: [], rises: [] };
    else if (m[0] === "EMC") {
      if (open) runs.push(open);
      open = null;
    } else if (m[3] !== undefined) {
      if (open && Number(m[3]) !== 0) open.rises.push(Number(m[3]));
    } else if (open && face) {
      if (open.outlines.length === 0) open.face = face.name;
      const bytes = m[4] !== undefined ? [...m[4].matchAll(new RegExp(STRING, "g"))].flatMap((h) => stringBytes(h[0])) : stringBytes(m[5]!);
      for (let i = 0; i + 2 <= bytes.length; i += 2) open.outlines.push(face.outline((bytes[i]! << 8) | bytes[i + 1]!));
    }
  }
  return runs;
}
