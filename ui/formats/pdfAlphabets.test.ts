// @vitest-environment node
// Our own PDF read back in every alphabet: a script in any language, printed with the fallback faces of
// the computer (installed fonts read from the disk here), comes back with the same words in the same
// order, each in its element and with its speaker, and its title page's draft date.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { PDFDocument } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { fileFallbackFonts, testFontsInstalled } from "../layout/testing/nodeFallbackFonts";
import { readScreenplayFonts } from "../layout/testing/nodeFonts";
import { writeTempPdf } from "../layout/testing/poppler";
import { PAGE_GEOMETRY } from "../layout/geometry";
import { extractPdfPagesHere } from "./pdfExtract";
import type { PdfPage, PdfTextRun } from "./pdfImportTypes";
import { pdfPagesToFountain } from "./pdfToFountain";
import { ALPHABETS, alphabetScript } from "./testing/alphabetScript";
import { importedStructure } from "./testing/importedStructure";
import { wordsWithSpeakers } from "./testing/wordsWithSpeakers";

const fonts = readScreenplayFonts();

async function readBack(script: string) {
  const pdf = await buildScreenplayPdf(script, "Read back", fonts, { fallbackFonts: fileFallbackFonts() });
  expect(pdf.unprintable).toEqual([]);
  const { pages } = await extractPdfPagesHere(pdf.bytes);
  return { ...pdfPagesToFountain(pages), shown: shownLines(pages) };
}

/** Each printed line as a reader sees it, left to right: its runs by where they stand, a blank per empty cell between them. */
function shownLines(pages: readonly PdfPage[]): string[] {
  const lines: string[] = [];
  for (const page of pages) {
    const rows: PdfTextRun[][] = [];
    for (const run of [...page.runs].sort((a, b) => b.y - a.y)) {
      const row = rows.at(-1);
      if (row && Math.abs(row[0]!.y - run.y) < PAGE_GEOMETRY.lineHeight / 2) row.push(run);
      else rows.push([run]);
    }
    for (const row of rows) {
      let line = "";
      let end: number | null = null;
      for (const run of row.sort((a, b) => a.x - b.x)) {
        if (end !== null) line += " ".repeat(Math.max(0, Math.round((run.x - end) / PAGE_GEOMETRY.charWidth)));
        line += run.text;
        end = run.x + run.width;
      }
      lines.push(line);
    }
  }
  return lines;
}

const SEEDS = [1, 2, 3];
const THAI_BLANK = /(?<=[\u0e00-\u0e7f]) (?=[\u0e00-\u0e7f])/g;

const HEADING = "INT. HALL - DAY\n\n";

interface Row {
  script: string;
  /** What comes back, when the page cannot say everything the script said (the default: the script). */
  back?: string;
  /** Lines the page shows, left to right as a reader sees them. */
  shows?: string[];
}

const SPEECH = `${HEADING}YOSSI\n`;

describe.skipIf(!testFontsInstalled())("our PDF read back, line by line", { timeout: 120_000 }, () => {
  it.each<[string, Row]>([
    ["Hebrew in typed order, its full stop at the end", { script: `${HEADING}שלום עולם.\n` }],
    ["a number and a Latin word among Hebrew ones", { script: `${HEADING}שלום 123 world עולם.\n` }],
    ["Arabic and Persian in typed order", { script: `${HEADING}مرحبا بالعالم.\n\nمریم در را باز میکند.\n` }],
    ["Hebrew cue, parenthetical and speech apart", { script: `${HEADING}@יוסי\n(בשקט)\nשלום עולם.\n\n@מרים\nשלום.\n` }],
    ["Chinese and Japanese without blanks between characters", { script: `${HEADING}@李明\n北京胡同。你好世界。\n\n東京タワーが見える。\n` }],
    ["Hindi words whole, the comma after its word", { script: `${HEADING}@रवि\nआप दुनिया, नमस्ते।\n` }],
    ["Persian action right under a heading", { script: "INT. HALL - DAY\nمریم در را باز میکند.\n", back: `${HEADING}مریم در را باز میکند.\n` }],
    ["Japanese action right under a heading", { script: "INT. HALL - DAY\n東京タワーが見える。\n", back: `${HEADING}東京タワーが見える。\n` }],
    ["a Russian transition keeps its full stop", { script: `${HEADING}Она уходит.\n\n> ЗАТЕМНЕНИЕ.\n` }],
    ["a Latin transition keeps its full stop", { script: `${HEADING}She leaves.\n\nFADE OUT.\n` }],
    ["a Russian sung line", { script: `${HEADING}ИВАН\n~Ой, то не вечер\n` }],
    ["a Latin sung line", { script: `${HEADING}JOHN\n~Row, row, row your boat\n` }],
    ["a Russian draft date", { script: `Title: Тест\nDraft date: 5 марта 2024\n\n${HEADING}ИВАН\nПривет.\n` }],
    ["a script without capitals, its cues forced", { script: `${HEADING}@李明\n你好。\n\n@花子\n你好世界。\n` }],
    ["a Hindi title page: the credit, then the author", { script: `Title: चाय की दुकान\nCredit: लेखक\nAuthor: प्रिया शर्मा\n\n${HEADING}@रवि\nनमस्ते।\n` }],
    ["an Arabic heading that begins with INT., in an Arabic script", { script: "INT. مقهى في القاهرة - ليلاً\n\nمرحبا بالعالم.\n\nEXT. בית של דוד - לילה\n\nשלום עולם.\n" }],
    ["Korean keeps the blank after a full stop", { script: `${HEADING}안녕하세요, 세계. 오늘 날씨가 좋네요.\n` }],
    [
      "a Chinese transition that wraps",
      { script: `${HEADING}她等着。\n\n> 淡出到另一个地方然后再回到我们开始的地方然后再回到我们开始的地方然后再回到我们开始的地方：\n\nINT. ROOM - NIGHT\n\n她坐下。\n` },
    ],
    [
      "a heading of our own without INT. or EXT. prints like action",
      { script: ".北京 - 夜\n\n@李明\n你好。\n", back: "北京 - 夜\n\n@李明\n你好。\n" },
    ],
    // A speech's last line that the wrap left with no right-to-left letter is set in the speech's
    // direction (the full stop at its left end in a Hebrew one), and read back in it.
    ["a Hebrew speech whose last line is a sum and a full stop", { script: `${SPEECH}${"שלום ".repeat(6)}עולם 131 ₪.\n`, shows: [".₪ 131"] }],
    ["an Arabic speech whose last line is a time, a sign and a dash", { script: `${SPEECH}${"مرحبا ".repeat(6)}3:45 ₪ -\n`, shows: ["- ₪ 3:45"] }],
    ["a Hebrew speech whose last line is Latin words", { script: `${SPEECH}${"שלום ".repeat(6)}עולם hello ₪ world.\n`, shows: [".hello ₪ world"] }],
    [
      "a Hebrew speech whose last two lines are sums",
      { script: `${SPEECH}${"שלום ".repeat(6)}עולם ${"12 ₪ ".repeat(9)}13 ₪.\n`, shows: ["₪ 12 ₪ 12 ₪ 12 ₪ 12 ₪ 12 ₪ 12 ₪ 12", ".₪ 13 ₪ 12 ₪ 12"] },
    ],
    ["a Hebrew speech whose last line is a number and a full stop", { script: `${SPEECH}${"שלום ".repeat(6)}עולם 131.\n`, shows: [".131"] }],
    ["a Hebrew speech whose last line is a number in brackets", { script: `${SPEECH}${"שלום ".repeat(6)}עולם (12)\n`, shows: ["(12)"] }],
    ["an English speech whose last line is a number in brackets", { script: `${SPEECH}${"Hello ".repeat(5)}world (12)\n`, shows: ["(12)"] }],
    ["an Arabic speech whose last line is a time and a dash", { script: `${SPEECH}${"مرحبا ".repeat(6)}3:45 -\n`, shows: ["- 3:45"] }],
    ["a Hebrew speech whose last line is plain Latin words", { script: `${SPEECH}${"שלום ".repeat(6)}עולם hello world.\n`, shows: [".hello world"] }],
    ["an English speech whose last line is a sum and a full stop", { script: `${SPEECH}${"Hello ".repeat(5)}world 131 ₪.\n`, shows: ["131 ₪."] }],
    [
      "side-by-side Hebrew speeches, the left one's last line a sum",
      { script: `${HEADING}YOSSI\n${"שלום ".repeat(4)}עולם 12 ₪.\n\nMIRIAM ^\nשלום.\n`, shows: [".₪ 12"] },
    ],
    [
      "side-by-side Hebrew speeches, the left one going on below the right one, its last line a sum",
      { script: `${HEADING}YOSSI\n${"שלום ".repeat(4)}עולם ${"שלום ".repeat(4)}עולם 12 ₪.\n\nMIRIAM ^\nשלום.\n`, shows: [".₪ 12"] },
    ],
    // A line typed under a Hebrew one is a paragraph of its own, left to right (the import joins a
    // speech's lines into one).
    ["a sum typed on its own line under a Hebrew one", { script: `${SPEECH}שלום\n12 ₪.\n`, shows: ["12 ₪."], back: `${SPEECH}שלום 12 ₪.\n` }],
  ])("%s", async (_name, row) => {
    const { fountain, shown } = await readBack(row.script);
    if (row.shows) expect(shown).toEqual(expect.arrayContaining(row.shows));
    expect(fountain).toBe(row.back ?? row.script);
  });
});

describe.skipIf(!testFontsInstalled())("our PDF in every alphabet", { timeout: 120_000 }, () => {
  it.each(ALPHABETS.flatMap((alphabet) => SEEDS.map((seed) => [alphabet.name, seed, alphabet] as const)))(
    "%s, seed %i",
    async (_name, seed, alphabet) => {
      const script = alphabetScript(seed, alphabet);
      const { fountain, summary } = await readBack(script);
      // Thai is written without blanks between words: the page wraps between its words, and a blank
      // typed where it wrapped cannot be told from none, so its letters are compared without them.
      const letters = (text: string) => (alphabet.name === "Thai" ? text.replace(THAI_BLANK, "") : text);
      expect(wordsWithSpeakers(letters(fountain))).toEqual(wordsWithSpeakers(letters(script)));
      expect(importedStructure(fountain).title).toEqual(importedStructure(script).title);
      expect(summary.warnings).toEqual([]);
    },
  );
});

describe.skipIf(!testFontsInstalled())("exports one after another in one run, each read back", { timeout: 300_000 }, () => {
  it("scripts in every alphabet, then a Latin one: each comes back as written", async () => {
    const scripts = [
      ...ALPHABETS.filter((alphabet) => alphabet.name !== "Latin").map((alphabet) => [alphabet.name, alphabetScript(4, alphabet)] as const),
      ["Vietnamese", `${HEADING}Hà Nội.\n`],
      ["mixed", `${HEADING}नमस्ते مرحبا 你好 Γειά.\n`],
      ["Latin", `${HEADING}She waits at the gate, a bag in each hand.\n`],
      ["Latin", alphabetScript(4, ALPHABETS.find((alphabet) => alphabet.name === "Latin")!)],
    ];
    const THAI = ALPHABETS.find((alphabet) => alphabet.name === "Thai")!;
    for (const [name, script] of scripts) {
      const letters = (text: string) => (name === THAI.name ? text.replace(THAI_BLANK, "") : text);
      const { fountain } = await readBack(script);
      expect({ name, words: wordsWithSpeakers(letters(fountain)) }).toEqual({ name, words: wordsWithSpeakers(letters(script)) });
    }
  });
});

describe.skipIf(!testFontsInstalled())("a PDF that names us but is laid out by another program", { timeout: 120_000 }, () => {
  it("our PDF rewritten by pdftocairo, its producer set back to ours, is read as another program's", async () => {
    const script = `${HEADING}مرحبا بالعالم.\n\nJOHN\nHello there.\n`;
    const pdf = await buildScreenplayPdf(script, "Rewritten", fonts, { fallbackFonts: fileFallbackFonts() });
    const source = writeTempPdf(pdf.bytes);
    const rewritten = `${source}.cairo.pdf`;
    execFileSync("pdftocairo", ["-pdf", source, rewritten]);
    const doc = await PDFDocument.load(readFileSync(rewritten));
    doc.setCreator("QuillFrame Writer");
    doc.setProducer("QuillFrame");
    const { pages, producer } = await extractPdfPagesHere(await doc.save());
    expect(producer).toBe("QuillFrame Writer");
    expect(pages.map((page) => page.own === true)).toEqual([false]);
    // Another program's right-to-left words come in the order they are shown, each word whole.
    const { fountain } = pdfPagesToFountain(pages);
    expect(fountain).toMatch(/^INT\. HALL - DAY\n\n!?\.?(?:بالعالم مرحبا|مرحبا بالعالم)\.?\n\nJOHN\nHello there\.\n$/);
  });
});
