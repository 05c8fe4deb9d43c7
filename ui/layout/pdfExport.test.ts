// @vitest-environment node
import { beforeAll, describe, expect, it, vi } from "vitest";
import { buildScreenplayPdf, type PdfExportResult } from "./buildScreenplayPdf";
import { LONGEST_LAID_OUT_CHARS, PDF_TOO_LONG_MESSAGE } from "./largeScript";
import { layoutScreenplay } from "./layoutScreenplay";
import { buildScriptStructure, parseScreenplay } from "./model";
import { pageMapOf } from "./pageMap";
import { FONT_LOAD_FAILED, loadScreenplayFonts } from "./screenplayFonts";
import { generateScript } from "./testing/generateScript";
import { readScreenplayFonts } from "./testing/nodeFonts";
import { allPageTexts, pdfFonts, pdfInfo, writeTempPdf } from "./testing/poppler";
import type { LayoutPage } from "./types";

const fonts = readScreenplayFonts();
const words = (text: string) => text.split(/\s+/).filter(Boolean);

/** The words of a layout page in reading order: top to bottom, then left to right. */
function layoutWords(page: LayoutPage): string[] {
  const items = [...page.items].sort((a, b) => b.y - a.y || a.x - b.x);
  return items.flatMap((i) => words(i.text));
}

describe("a generated feature-length script", { timeout: 30_000 }, () => {
  const script = generateScript(120);
  let result: PdfExportResult;
  let path: string;
  let texts: string[];

  beforeAll(async () => {
    result = await buildScreenplayPdf(script.text, "Fallback", fonts);
    path = writeTempPdf(result.bytes);
    texts = allPageTexts(path);
  }, 60_000);

  it("runs about one page a minute", () => {
    // 120 minutes of generated material; the norm allows a tenth either way.
    expect(result.pageCount).toBeGreaterThanOrEqual(108);
    expect(result.pageCount).toBeLessThanOrEqual(132);
    console.log(`120-minute script: ${result.pageCount} pages`);
  });

  it("prints every page on US letter with the screenplay font embedded as subsets", () => {
    const info = pdfInfo(path);
    expect(info.Pages).toBe(String(result.pageCount + 1));
    expect(info["Page size"]).toBe("612 x 792 pts (letter)");
    expect([info.Title, info.Author, info.Creator, info.Producer]).toEqual(["The Long Night", "Sam Writer", "QuillFrame Writer", "QuillFrame"]);
    const faces = pdfFonts(path);
    expect(faces.length).toBeGreaterThanOrEqual(1);
    for (const face of faces) {
      expect(face.name).toMatch(/^[A-Z]{6}\+CourierPrime-/);
      expect([face.embedded, face.subset]).toEqual([true, true]);
    }
  });

  it("has the text of every page in reading order", () => {
    const layout = layoutScreenplay(buildScriptStructure(parseScreenplay(script.text).tokens));
    expect(texts).toHaveLength(layout.pages.length);
    layout.pages.forEach((page, i) => expect(words(texts[i]), `page ${i + 1}`).toEqual(layoutWords(page)));
  });

  it("shows each scene on the page the page map gives it", () => {
    const map = pageMapOf(parseScreenplay(script.text).tokens);
    expect(map.pageCount).toBe(result.pageCount);
    script.headings.forEach((heading, i) => {
      const shownOn = texts.findIndex((t) => t.includes(heading)); // 0 is the title page
      expect(shownOn, heading).toBe(map.scenePages.get(i + 1));
    });
  });
});

describe("characters the font cannot print", { timeout: 30_000 }, () => {
  it("are named in the warning and printed as ?, and control characters are stripped", async () => {
    const result = await buildScreenplayPdf("INT. ДОМ - DAY\n\nShe smiles 😀 at\u0007 him.\n", "", fonts);
    expect(result.unprintable).toEqual(["Д", "О", "М", "😀"]);
    expect(result.warning).toContain("Д (U+0414), О (U+041E), М (U+041C), 😀 (U+1F600)");
    const [page] = allPageTexts(writeTempPdf(result.bytes));
    expect(words(page)).toEqual(["INT.", "???", "-", "DAY", "She", "smiles", "?", "at", "him."]);
  });

  it("are named up to a limit in a script of another alphabet", async () => {
    const alphabet = Array.from({ length: 32 }, (_, i) => String.fromCodePoint(0x430 + i)).join("");
    const result = await buildScreenplayPdf(`${alphabet}.`, "", fonts);
    expect(result.unprintable).toHaveLength(32);
    expect(result.warning).toMatch(/а \(U\+0430\), .* and 8 more\.$/);
  });

  it("leave no warning when every character prints", async () => {
    const result = await buildScreenplayPdf("Café à la crème.", "", fonts);
    expect([result.warning, result.unprintable]).toEqual([null, []]);
  });
});

describe("PDF document", { timeout: 30_000 }, () => {
  it.each([
    ["an empty script is one blank page", "", 1, 0],
    ["title-page fields only make the title page", "Title: Alone\nAuthor: Me", 1, 0],
  ])("%s", async (_name, text, pages, pageCount) => {
    const result = await buildScreenplayPdf(text, null, fonts);
    const info = pdfInfo(writeTempPdf(result.bytes));
    expect([info.Pages, info["Page size"], result.pageCount]).toEqual([String(pages), "612 x 792 pts (letter)", pageCount]);
  });

  it.each([
    ["no parts: no subject", [], "Draft", undefined],
    ["a character then the directions", ["BOB", "@directions"], "Draft - BOB, Stage directions", "BOB, Stage directions highlighted"],
    ["five parts", ["BOB", "ANN", "CAL", "DEE", "@directions"], "Draft - 5 parts", "BOB, ANN, CAL, DEE, Stage directions highlighted"],
  ])("titles and subjects: %s", async (_name, parts, title, subject) => {
    const result = await buildScreenplayPdf("BOB\nHi.\n", "Draft", fonts, { highlightParts: parts });
    const info = pdfInfo(writeTempPdf(result.bytes));
    expect([info.Title, info.Subject]).toEqual([title, subject]);
  });

  it.each([
    ["emphasis", "Title: **Big Fish**\nAuthor: _Jo_ *Writer*", "Big Fish", "Jo Writer"],
    ["a note and a title over lines", "Title:\n    _The_ Long [[working title]]\n    Night\nAuthor: Sam", "The Long Night", "Sam"],
    ["a title of nothing but a note", "Title: [[to come]]\nAuthor: Sam", "Draft", "Sam"],
  ])("writes the title and author as the title page prints them: %s", async (_name, text, title, author) => {
    const info = pdfInfo(writeTempPdf((await buildScreenplayPdf(`${text}\n\nShe waits.`, "Draft", fonts)).bytes));
    expect([info.Title, info.Author]).toEqual([title, author]);
  });

  it("falls back to the title Screenplay", async () => {
    const info = pdfInfo(writeTempPdf((await buildScreenplayPdf("Hi.", "", fonts)).bytes));
    expect(info.Title).toBe("Screenplay");
  });

  it("fetches the faces once per page session, and again after a failed load", async () => {
    let failing = true;
    const fetch = vi.fn(async () => (failing ? new Response("", { status: 500 }) : new Response(new Uint8Array(4))));
    vi.stubGlobal("fetch", fetch);
    await expect(loadScreenplayFonts("/session")).rejects.toThrow(FONT_LOAD_FAILED);
    failing = false;
    const first = await loadScreenplayFonts("/session");
    expect(await loadScreenplayFonts("/session")).toBe(first);
    expect(fetch).toHaveBeenCalledTimes(8);
    vi.unstubAllGlobals();
  });

  it("fails the font load with one message when a face cannot be fetched", async () => {
    const fetch = vi.fn(async (url: string) => (url.endsWith("Bold.ttf") ? new Response("", { status: 404 }) : new Response(new Uint8Array(4))));
    vi.stubGlobal("fetch", fetch);
    await expect(loadScreenplayFonts("/f")).rejects.toThrow(FONT_LOAD_FAILED);
    expect(fetch.mock.calls.map((c) => c[0]).sort()).toEqual(
      ["/f/CourierPrime-Bold.ttf", "/f/CourierPrime-BoldItalic.ttf", "/f/CourierPrime-Italic.ttf", "/f/CourierPrime-Regular.ttf"],
    );
    vi.unstubAllGlobals();
  });
});

describe("highlight bands", { timeout: 30_000 }, () => {
  it("lies under a highlighted run, 3 points below its baseline to 9 above, 7.2 points a character", async () => {
    const { pageContent } = await import("./pageContent");
    const page: LayoutPage = { kind: "body", number: 1, items: [
      { text: "Ten chars.", x: 180, y: 600, style: "regular", kind: "body", parts: ["BOB"] },
      { text: "Not me", x: 108, y: 588, style: "regular", kind: "body", parts: ["ANN"] },
    ] };
    const face = { name: "F0", encode: (text: string) => `(${text})` };
    const content = (parts: string[]) => pageContent(page, page.items.map((i) => i.text), () => face, parts).split("\n");
    const highlighted = content(["BOB"]);
    const bands = highlighted.filter((op) => op.endsWith(" re f"));
    expect(bands).toEqual(["1 0.93 0.45 rg 180 597 72 12 re f"]);
    // Bands come before all text of the page, so no band covers a letter.
    expect(highlighted.indexOf(bands[0])).toBeLessThan(highlighted.findIndex((op) => op.endsWith(" Tj")));
    // Each line is moved to from the start of the one before.
    expect(highlighted.filter((op) => op.endsWith(" Tj"))).toEqual(["180 600 Td (Ten chars.) Tj", "-72 -12 Td (Not me) Tj"]);
    expect(content([]).some((op) => op.endsWith(" re f"))).toBe(false);
  });
});

describe("where text is moved to", () => {
  it("adds up to each line's place, to the thousandth of a point, however many lines a page has", async () => {
    const { pageContent } = await import("./pageContent");
    const items = Array.from({ length: 400 }, (_, i) => ({
      text: "x", x: 108 + ((i * 7) % 40) * 7.2 + (i % 3) * 0.0004, y: 700 - i * 1.7 - (i % 5) * 0.0003, style: "regular" as const, kind: "body" as const, parts: [],
    }));
    const page: LayoutPage = { kind: "body", number: 1, items };
    const face = { name: "F0", encode: (text: string) => `(${text})` };
    let x = 0;
    let y = 0;
    const placed = pageContent(page, items.map((i) => i.text), () => face, []).split("\n").filter((op) => op.endsWith(" Tj")).map((op) => {
      const [dx, dy] = op.split(" ").map(Number);
      x += dx!;
      y += dy!;
      return [Math.round(x * 1e6) / 1e6, Math.round(y * 1e6) / 1e6];
    });
    expect(placed).toEqual(items.map((item) => [Math.round(item.x * 1000) / 1000, Math.round(item.y * 1000) / 1000]));
  });
});

describe("a script far longer than one script", () => {
  it("is refused with its notice before any page is laid out", async () => {
    const line = "Anna waits by the door.\n\n";
    const longest = line.repeat(Math.ceil(LONGEST_LAID_OUT_CHARS / line.length)).slice(0, LONGEST_LAID_OUT_CHARS);
    await expect(buildScreenplayPdf(longest + "x", "Long", fonts)).rejects.toThrow(PDF_TOO_LONG_MESSAGE);
  });
});
