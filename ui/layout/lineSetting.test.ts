// @vitest-environment node
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { unzlibSync } from "fflate";
import { PDFArray, PDFDocument, PDFName, PDFRawStream, PDFRef } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { drawScreenplayPdfReporting } from "./drawScreenplayPdf";
import { exportMemory } from "./exportMemory";
import { parseScreenplay } from "./model";
import { layoutOfTokens } from "./sharedLayout";
import { fileFallbackFonts } from "./testing/nodeFallbackFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";
import { writeTempPdf } from "./testing/poppler";
import type { ScreenplayLayout } from "./types";

// Real lines per script in the faces a desktop offers for them, printed as a reader sees them: set at
// their faces' own width (never widened), each line's ink inside its own line at six lines to the inch,
// a paragraph's direction kept by every line it wraps into.
const fonts = readScreenplayFonts();
const N = "/usr/share/fonts/truetype/noto";
const T = "/usr/share/fonts/truetype";
const hasPoppler = (() => {
  try {
    execFileSync("pdftoppm", ["-v"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
})();

const speech = (cue: string, paren: string, lines: string) => `INT. ${cue} - DAY\n\n@${cue}\n(${paren})\n${lines}\n`;
const SCRIPTS = [
  { script: "Hindi", font: `${T}/lohit-devanagari/Lohit-Devanagari.ttf`, text: speech("RAVI", "धीरे से कहते हुए", "हुए कभी नहीं। क्या तुमने कुछ सुना? मैं कल सुबह दिल्ली जाऊँगी और वहाँ से सीधे घर लौटूँगी।") },
  { script: "Marathi", font: `${N}/NotoSansDevanagari-Regular.ttf`, text: speech("ASHA", "हळूच", "तू उद्या शाळेत येशील का? मी तुझी वाट पाहीन, पण उशीर करू नकोस कृपया.") },
  { script: "Bengali", font: `${N}/NotoSansBengali-Regular.ttf`, text: speech("RINA", "ধীরে", "আমি বাংলায় গান গাই। তুমি কি শুনতে পাচ্ছ? কৃষ্ণ আর দুর্গা আজ আসবে।") },
  { script: "Tamil", font: `${N}/NotoSansTamil-Regular.ttf`, text: speech("KANNAN", "மெதுவாக", "வணக்கம் தமிழ் நண்பர்களே, நீங்கள் எப்படி இருக்கிறீர்கள்? கொஞ்சம் பொறுங்கள்.") },
  { script: "Gurmukhi", font: `${N}/NotoSansGurmukhi-Regular.ttf`, text: speech("JASPREET", "ਹੌਲੀ", "ਸਤਿ ਸ੍ਰੀ ਅਕਾਲ ਜੀ, ਤੁਸੀਂ ਕਿਵੇਂ ਹੋ? ਮੈਂ ਕੱਲ੍ਹ ਪਿੰਡ ਜਾਵਾਂਗਾ ਅਤੇ ਛੇਤੀ ਮੁੜਾਂਗਾ।") },
  { script: "Arabic", font: `${N}/NotoNaskhArabic-Regular.ttf`, text: speech("AMIRA", "بهدوء", "مرحبا يا صديقي، كيف حالك اليوم؟ سأذهب إلى السوق غداً ثم أعود إلى البيت مبكراً.") },
  { script: "Hebrew", font: `${N}/NotoSansHebrew-Regular.ttf`, text: speech("YOSSI", "בשקט", "שָׁלוֹם עוֹלָם, מה שלומך היום? אני הולך לשוק מחר וחוזר הביתה מוקדם.") },
  { script: "Thai", font: `${N}/NotoSansThai-Regular.ttf`, text: speech("SOMCHAI", "เบาๆ", "สวัสดีครับ วันนี้อากาศดีมาก เราไปเดินเล่นที่สวนสาธารณะกันไหมครับ ผู้ใหญ่ที่นี่ปู่ย่าตายาย") },
  { script: "Lao", font: `${N}/NotoSansLao-Regular.ttf`, text: speech("KHAM", "ຄ່ອຍໆ", "ສະບາຍດີ ເຈົ້າສະບາຍດີບໍ່ ມື້ນີ້ອາກາດດີຫຼາຍ ພວກເຮົາໄປຍ່າງຫຼິ້ນກັນບໍ່") },
  { script: "Khmer", font: `${N}/NotoSansKhmer-Regular.ttf`, text: speech("DARA", "ស្ងាត់ៗ", "សួស្តី អ្នកសុខសប្បាយទេ ថ្ងៃនេះអាកាសធាតុល្អណាស់ ស្ត្រី ក្ស្ម") },
  { script: "Myanmar", font: `${N}/NotoSansMyanmar-Regular.ttf`, text: speech("AUNG", "တိုးတိုး", "မင်္ဂလာပါ ခင်ဗျား နေကောင်းလား ဒီနေ့ ရာသီဥတု သိပ်ကောင်းတယ် ကျွန်တော် ဈေးကို သွားမယ်") },
  { script: "Tibetan", font: `${N}/NotoSerifTibetan-Regular.ttf`, text: speech("TENZIN", "ཀློག", "བཀྲ་ཤིས་བདེ་ལེགས། ཁྱེད་རང་སྐུ་གཟུགས་བདེ་པོ་ཡིན་པས། སྒྲོལ་མ་སྤྱན་རས་གཟིགས།") },
];

async function printed(text: string, font: string): Promise<{ layout: ScreenplayLayout; bytes: Uint8Array }> {
  const layout = layoutOfTokens(parseScreenplay(text).tokens);
  const { bytes } = await drawScreenplayPdfReporting(layout, { fonts, fallbackFonts: fileFallbackFonts([{ file: font, index: 0 }]) });
  return { layout, bytes };
}

/** The decompressed content of every page. */
async function pageContents(bytes: Uint8Array): Promise<string[]> {
  const doc = await PDFDocument.load(bytes);
  const lookup = (o: unknown) => (o instanceof PDFRef ? doc.context.lookup(o) : o);
  return doc.getPages().map((page) => {
    const contents = page.node.Contents();
    const streams = contents instanceof PDFArray ? contents.asArray().map(lookup) : [lookup(contents)];
    return streams
      .map((s) => {
        const raw = s as PDFRawStream;
        return new TextDecoder("latin1").decode(raw.dict.get(PDFName.of("Filter")) ? unzlibSync(raw.contents) : raw.contents);
      })
      .join("\n");
  });
}

/** Each page rendered in grey at 144 dots to the inch: its inked pixels (darker than almost white), as sets of indices. */
function inkedPixels(bytes: Uint8Array): { width: number; inked: Set<number> }[] {
  const path = writeTempPdf(bytes);
  const out = mkdtempSync(join(tmpdir(), "qf-ink-"));
  execFileSync("pdftoppm", ["-r", "144", "-gray", path, join(out, "p")]);
  return readdirSync(out)
    .filter((f) => f.endsWith(".pgm"))
    .sort((a, b) => Number(/(\d+)\.pgm$/.exec(a)![1]) - Number(/(\d+)\.pgm$/.exec(b)![1]))
    .map((f) => {
      const data = readFileSync(join(out, f));
      // P5 header: magic, width, height, maximum, each followed by one blank.
      const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(data.subarray(0, 40).toString("latin1"))!;
      const width = Number(header[1]);
      const start = header[0].length;
      const inked = new Set<number>();
      for (let i = start; i < data.length; i++) if (data[i]! < 230) inked.add(i - start);
      return { width, inked };
    });
}

describe.each(SCRIPTS)("$script", ({ font, text }) => {
  const installed = existsSync(font) && hasPoppler;
  it.skipIf(!installed)("keeps each line's ink inside its own line, at its face's width, never widened", { timeout: 120_000 }, async () => {
    exportMemory.reset();
    const { layout, bytes } = await printed(text, font);
    for (const content of await pageContents(bytes)) {
      for (const m of content.matchAll(/([\d.]+) Tz/g)) expect(Number(m[1])).toBeLessThanOrEqual(100);
    }
    // Each line of the first page drawn alone on a page of its own, where it stands on the page.
    const items = layout.pages[0]!.items;
    const alone: ScreenplayLayout = { ...layout, pages: items.map((item, i) => ({ kind: "body", number: i + 1, items: [item] })) };
    const { bytes: lines } = await drawScreenplayPdfReporting(alone, { fonts, fallbackFonts: fileFallbackFonts([{ file: font, index: 0 }]) });
    const pages = inkedPixels(lines);
    expect(pages).toHaveLength(items.length);
    let neighbours = 0;
    for (let i = 0; i + 1 < items.length; i++) {
      // Lines one under the other (twelve points apart): no pixel inked by both.
      if (Math.abs(items[i]!.y - items[i + 1]!.y - 12) > 0.01) continue;
      const below = pages[i + 1]!.inked;
      const shared = [...pages[i]!.inked].filter((p) => below.has(p));
      expect(shared.length, `"${items[i]!.text}" over "${items[i + 1]!.text}"`).toBe(0);
      neighbours++;
    }
    expect(neighbours).toBeGreaterThan(1);
  });
});

/** Each word of page 1 with its left edge and its line's top (pdftotext -bbox). */
function placedWords(bytes: Uint8Array): { text: string; x: number; y: number }[] {
  const html = execFileSync("pdftotext", ["-bbox", "-f", "1", "-l", "1", writeTempPdf(bytes), "-"], { encoding: "utf8" });
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)<\/word>/g)].map((m) => ({ text: m[3]!, x: Number(m[1]), y: Number(m[2]) }));
}

describe("a paragraph's direction kept by every line it wraps into", () => {
  // The second line of each speech starts with a Latin word: it reads right to left all the same, the
  // Latin word at its right end, the full stop at its left end. A heading that begins with "INT." is a
  // left-to-right paragraph.
  it.each([
    ["Hebrew", `${N}/NotoSansHebrew-Regular.ttf`, `@יוסי\n${"שלום ".repeat(7)}hello עולם.\n`, "hello", "עולם."],
    ["Arabic", `${N}/NotoSansArabic-Regular.ttf`, `@أمير\n${"مرحبا ".repeat(6)}Python كل يوم.\n`, "Python", "يوم."],
  ])("%s", { timeout: 60_000 }, async (_script, font, text, latin, last) => {
    if (!existsSync(font) || !hasPoppler) return;
    const { layout, bytes } = await printed(text, font);
    const lines = layout.pages[0]!.items.filter((item) => item.text.includes(latin) || item.text.includes(last.slice(0, 2)));
    expect(lines.every((item) => item.rtl)).toBe(true);
    const words = placedWords(bytes);
    const latinWord = words.find((w) => w.text === latin)!;
    const sameLine = words.filter((w) => Math.abs(w.y - latinWord.y) < 1 && w !== latinWord);
    expect(sameLine.length).toBeGreaterThan(0);
    // Every other word of the line (the right-to-left words, the full stop) stands left of the Latin word.
    for (const w of sameLine) expect(w.x, w.text).toBeLessThan(latinWord.x);
  });

  it("sets a heading that begins with INT. and goes on in Arabic left to right", async () => {
    const font = `${N}/NotoSansArabic-Regular.ttf`;
    if (!existsSync(font) || !hasPoppler) return;
    const { layout, bytes } = await printed("INT. القاهرة - ليل\n\nShe waits.\n", font);
    expect(layout.pages[0]!.items[0]!.rtl).toBeUndefined();
    const words = placedWords(bytes);
    const int = words.find((w) => w.text === "INT.")!;
    for (const w of words.filter((w) => Math.abs(w.y - int.y) < 1 && w !== int)) expect(w.x, w.text).toBeGreaterThan(int.x);
  });
});
