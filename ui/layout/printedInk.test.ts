// @vitest-environment node
// Every glyph a PDF draws is drawn: a run's ink on the printed page, against HarfBuzz's own rendering
// (hb-view) of the same text in the same face, both cut to the ink's bounds and brought to one size
// (the page fits a run to its cells). One word each: the page gives the room a run has left to its blanks. A glyph that does not decode in the embedded subset leaves a
// hole of a tenth of the run's ink or more.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "./buildScreenplayPdf";
import { fileFallbackFonts } from "./testing/nodeFallbackFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";

const fonts = readScreenplayFonts();
const NOTO = "/usr/share/fonts/truetype/noto";
const toolsThere = ["hb-view", "pdftoppm", "convert"].every((tool) => {
  try {
    execFileSync("sh", ["-c", `command -v ${tool}`]);
    return true;
  } catch {
    return false;
  }
});

/** The size of an image's ink and how dark it is on average over that size, after resizing it to `size` if given. */
function inkOf(png: string, size?: string): { size: string; darkness: number } {
  const resize = size ? ["-resize", `${size}!`] : [];
  const out = execFileSync("convert", [png, "-colorspace", "Gray", "-trim", "+repage", ...resize, "-format", "%wx%h %[fx:1-mean]", "info:"], { encoding: "utf8" });
  const [wh, darkness] = out.trim().split(" ");
  return { size: wh!, darkness: Number(darkness) };
}

// 12 pt at 300 dpi is 50 px to the em.
const DPI = 300;
const PIXELS_PER_EM = 50;

const RUNS: [script: string, file: string, text: string][] = [
  ["Tibetan", "NotoSerifTibetan-Regular.ttf", "བཀྲ་ཤིས་བདེ་ལེགས།"],
  ["Myanmar", "NotoSansMyanmar-Regular.ttf", "မင်္ဂလာပါ"],
  ["Devanagari", "NotoSansDevanagari-Regular.ttf", "क्षत्रिय"],
  ["symbols", "NotoSansSymbols2-Regular.ttf", "❤☙⭐"],
];

describe.skipIf(!toolsThere)("a run's ink on the page is HarfBuzz's in the same face", () => {
  it.each(RUNS.filter(([, file]) => existsSync(join(NOTO, file))))("%s (%s)", { timeout: 60_000 }, async (_script, file, text) => {
    const face = join(NOTO, file);
    const { bytes } = await buildScreenplayPdf(`${text}\n`, "", fonts, { fallbackFonts: fileFallbackFonts([{ file: face, index: 0 }]) });
    const dir = mkdtempSync(join(tmpdir(), "qf-ink-"));
    writeFileSync(join(dir, "page.pdf"), bytes);
    execFileSync("pdftoppm", ["-r", String(DPI), "-gray", "-png", "-singlefile", "-f", "1", "-l", "1", join(dir, "page.pdf"), join(dir, "page")]);
    execFileSync("hb-view", [`--font-size=${PIXELS_PER_EM}`, "--margin=8", "-O", "png", "-o", join(dir, "hb.png"), face, text]);
    const printed = inkOf(join(dir, "page.png"));
    const shaped = inkOf(join(dir, "hb.png"), printed.size);
    expect(printed.darkness / shaped.darkness, `${printed.darkness} against ${shaped.darkness}`).toBeGreaterThan(0.9);
    expect(printed.darkness / shaped.darkness, `${printed.darkness} against ${shaped.darkness}`).toBeLessThan(1.1);
  });
});
