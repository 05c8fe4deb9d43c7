// Reads the shaped runs of our own PDF back and shapes them again with HarfBuzz's command-line shaper
// (hb-shape) in the installed font file the program chose, for the alphabet suite. Only what our writer
// writes is read: each fallback run in a Span with its ActualText (or, without one, the characters its
// glyphs stand for in the face's ToUnicode map), hex glyph codes in "Tj" and "TJ", the
// face set by "Tf", embedded subsets with an Identity CIDToGIDMap. Glyphs are compared by their outlines
// (the subset numbers its glyphs anew).
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import fontkitModule from "@pdf-lib/fontkit";
import { unzlibSync } from "fflate";
import { PDFArray, PDFDocument, PDFName, PDFRef } from "pdf-lib";

const fontkit = fontkitModule.default ?? fontkitModule;

function decoded(stream) {
  return stream.dict.get(PDFName.of("Filter")) ? unzlibSync(stream.contents) : stream.contents;
}

function utf16(hex) {
  let text = "";
  for (let i = 4; i + 4 <= hex.length; i += 4) text += String.fromCharCode(parseInt(hex.slice(i, i + 4), 16));
  return text;
}

/** What each code of a face stands for, as our writer's ToUnicode maps give it (single codes). */
function codeTexts(map) {
  const texts = new Map();
  if (!map) return texts;
  for (const m of new TextDecoder("latin1").decode(decoded(map)).matchAll(/<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]*)>/g)) texts.set(parseInt(m[1], 16), utf16(`FEFF${m[2]}`));
  return texts;
}

/** Every fallback run of every page: its ActualText, its face's PostScript name and its glyphs' outlines. */
export async function glyphRuns(bytes) {
  const doc = await PDFDocument.load(bytes);
  const lookup = (o) => (o instanceof PDFRef ? doc.context.lookup(o) : o);
  const runs = [];
  for (const page of doc.getPages()) {
    const fontsDict = lookup(lookup(page.node.Resources()).get(PDFName.of("Font")));
    const faces = new Map();
    for (const [key, ref] of fontsDict.entries()) {
      const font = lookup(ref);
      const name = lookup(font.get(PDFName.of("BaseFont"))).asString().slice(1).replace(/^[A-Z]{6}\+/, "");
      const descendant = lookup(lookup(font.get(PDFName.of("DescendantFonts")))?.get(0));
      const descriptor = descendant && lookup(descendant.get(PDFName.of("FontDescriptor")));
      const file = descriptor && lookup(descriptor.get(PDFName.of("FontFile2")) ?? descriptor.get(PDFName.of("FontFile3")));
      const face = file ? fontkit.create(new Uint8Array(decoded(file))) : null;
      faces.set(key.asString().slice(1), { name, outline: (code) => (face ? face.getGlyph(code).path.toSVG() : "?"), texts: codeTexts(lookup(font.get(PDFName.of("ToUnicode")))) });
    }
    const contents = page.node.Contents();
    const streams = contents instanceof PDFArray ? contents.asArray().map(lookup) : [lookup(contents)];
    const content = streams.map((s) => new TextDecoder("latin1").decode(decoded(s))).join("\n");
    let face;
    let open = null;
    // A run without its ActualText: its text is gathered from its glyphs.
    let byGlyphs = false;
    const tokens = /\/([^\s/]+) [\d.]+ Tf|\/Span <<\/ActualText <([0-9A-F]+)>>> BDC|\/Span BMC|EMC|\[([^\]]*)\] TJ|<([0-9A-Fa-f]*)> Tj/g;
    for (const m of content.matchAll(tokens)) {
      if (m[1] !== undefined) face = faces.get(m[1]);
      else if (m[2] !== undefined || m[0] === "/Span BMC") {
        byGlyphs = m[2] === undefined;
        open = { text: byGlyphs ? "" : utf16(m[2]), face: face?.name ?? "", outlines: [] };
      } else if (m[0] === "EMC") {
        if (open) runs.push(open);
        open = null;
      } else if (open && face) {
        open.face = face.name;
        const hex = m[3] !== undefined ? [...m[3].matchAll(/<([0-9A-Fa-f]*)>/g)].map((h) => h[1]).join("") : m[4];
        for (let i = 0; i + 4 <= hex.length; i += 4) {
          const code = parseInt(hex.slice(i, i + 4), 16);
          open.outlines.push(face.outline(code));
          if (byGlyphs) open.text += face.texts.get(code) ?? "\uFFFD";
        }
      }
    }
  }
  return runs;
}

/** The installed font file of a PostScript name, as fontconfig knows it, and the face's place in it. */
export function installedFace(postscriptName) {
  const line = execFileSync("fc-list", [`:postscriptname=${postscriptName}`, "file", "index"], { encoding: "utf8" }).trim().split("\n")[0] ?? "";
  const m = /^(.+?):\s*:index=(\d+)$/.exec(line);
  return m ? { file: m[1], index: Number(m[2]) } : null;
}

const outlinesOf = new Map();

/** The outlines of the glyphs hb-shape gives for a text in the face, in its order. */
export function hbShapeOutlines({ file, index }, text) {
  const out = execFileSync("hb-shape", ["--no-glyph-names", "--no-positions", "--no-clusters", `--face-index=${index}`, file, text], { encoding: "utf8" });
  const key = `${file}#${index}`;
  let face = outlinesOf.get(key);
  if (!face) {
    const parsed = fontkit.create(readFileSync(file));
    face = parsed.fonts ? parsed.fonts[index] : parsed;
    outlinesOf.set(key, face);
  }
  return out.trim().replace(/^\[|\]$/g, "").split("|").map((id) => face.getGlyph(Number(id)).path.toSVG());
}
