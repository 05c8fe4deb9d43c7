// The spans of a content stream and the text each says it shows, read in one pass whatever the stream holds.
import { describe, expect, it } from "vitest";
import { MOST_SPAN_TEXT, MOST_SPANS, spanTextsOf, type GlyphWidths } from "./pdfActualText";
import type { CodeTexts } from "./pdfToUnicode";

const bytes = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));

describe("spans of a content stream", () => {
  it.each<[string, string, (string | null)[] | null]>([
    ["a hex string in UTF-16", "/Span <</ActualText <FEFF05E905DC>>> BDC [<0001>] TJ EMC", ["של"]],
    ["a literal string with escapes and balanced brackets", "/Span <</ActualText (a\\(b\\) (c) \\101\\\n)>> BDC EMC", ["a(b) (c) A"]],
    ["spans without ActualText, and other tags", "/Span <</Lang (en)>> BDC EMC /P <</MCID 0>> BDC EMC /Span BMC EMC", [null, null]],
    ["an ActualText inside a nested dictionary is not the span's", "/Span <</X <</ActualText (no)>> >> BDC EMC", [null]],
    ["strings and brackets of shown text are no operands of the span", "(/Span <<) Tj [(>>) 3 (BDC)] TJ /Span <</ActualText <FEFF0041>>> BDC EMC", ["A"]],
    ["a comment and inline image data", "% /Span <</ActualText (x)>> BDC\nBI /W 1 ID /Span BDC EI /Span <</ActualText (y)>> BDC EMC", ["y"]],
    ["an unterminated string ends the stream", "/Span <</ActualText (never closed BDC", []],
  ])("%s", (_name, content, spans) => {
    expect(spanTextsOf(bytes(content))).toEqual(spans);
  });

  describe("a span without ActualText says its text with its glyphs", () => {
    // Two faces: F4 with codes of two bytes, F5 with codes of one; F6 has no character map.
    const faces: Record<string, CodeTexts> = {
      F4: { bytesPerCode: 2, texts: new Map([[1, "П"], [2, "р"], [3, " "], [0x28, "("]]) },
      F5: { bytesPerCode: 1, texts: new Map([[0x41, "α"]]) },
    };
    const codeTextsOf = (face: string) => faces[face] ?? null;
    it.each<[string, string, (string | null)[] | null]>([
      ["its glyphs in the face set", "/F4 12 Tf /Span BMC 1 0 0 1 108 700 Tm [<00010002> -120 <0003>] TJ EMC", ["Пр "]],
      ["strings of every kind, a face change inside, numbers and other operators between", "/F4 12 Tf /Span BMC <0001> Tj (\\000\\050) Tj /F5 12 Tf 3 Ts [(A) 5 <41>] TJ 0 Ts EMC", ["П(αα"]],
      ["shown text outside it is none of its", "/F4 12 Tf <0001> Tj /Span BMC <0002> Tj EMC <0003> Tj /Span <</ActualText <FEFF0041>>> BDC <0001> Tj EMC", ["р", "A"]],
      ["nested marked content", "/F4 12 Tf /Span BMC /P BMC <0001> Tj EMC <0002> Tj EMC", ["Пр"]],
      ["a code its face lacks", "/F4 12 Tf /Span BMC <0001> Tj <0009> Tj EMC /Span BMC <0002> Tj EMC", [null, "р"]],
      ["a face without a map, or none set", "/F6 12 Tf /Span BMC <0001> Tj EMC", [null]],
      ["no face set", "/Span BMC <0001> Tj EMC", [null]],
    ])("%s", (_name, content, spans) => {
      expect(spanTextsOf(bytes(content), codeTextsOf)).toEqual(spans);
    });

    it("gives up past the most characters a page's spans may stand for", () => {
      const long: Record<string, CodeTexts> = { F4: { bytesPerCode: 2, texts: new Map([[1, "x".repeat(64)]]) } };
      const glyphs = "0001".repeat(MOST_SPAN_TEXT / 64 / 4);
      const content = (times: number) => bytes(`/F4 12 Tf ${`/Span BMC <${glyphs}> Tj EMC `.repeat(times)}`);
      expect(spanTextsOf(content(4), (face) => long[face] ?? null)).toHaveLength(4);
      expect(spanTextsOf(content(5), (face) => long[face] ?? null)).toBeNull();
      // One string alone that would stand for more stops where it passes the room.
      const once = bytes(`/F4 12 Tf /Span BMC <${glyphs.repeat(5)}> Tj EMC`);
      expect(spanTextsOf(once, (face) => long[face] ?? null)).toBeNull();
    });
  });

  // F0 is the document's own face; F4 another, which a page of ours draws only inside spans.
  it.each<[string, string, boolean]>([
    ["the own face outside spans, another inside one", "/F0 12 Tf (a) Tj /F4 12 Tf /Span BMC <0001> Tj EMC /F0 12 Tf [(b)] TJ", true],
    ["another face inside a span nested in other marked content", "/P BMC /F4 12 Tf /Span BMC /X BMC <0001> Tj EMC EMC EMC", true],
    ["another face outside every span", "/F0 12 Tf (a) Tj /F4 12 Tf <0001> Tj", false],
    ["another face in marked content that is no span", "/F4 12 Tf /P BMC <0001> Tj EMC", false],
    ["another face after its span has ended", "/F4 12 Tf /Span BMC <0001> Tj EMC (x) '", false],
    ["text shown before any face is set", "(a) Tj", false],
  ])("a page laid out as ours draws other faces only in spans: %s", (_name, content, ours) => {
    expect(spanTextsOf(bytes(content), () => null, (face) => face === "F0") !== null).toBe(ours);
  });

  it.each<[string, string, ({ x: number; y: number } | null)[]]>([
    [
      "moved to by Td from the line before, set by Tm, nested in other marked content",
      "BT /F0 12 Tf 108 708 Td (a) Tj /Span BMC 36 0 Td [-100 <0001>] TJ EMC 1 0 0 1 200 600 Tm /P BMC /Span BMC 0 -12 Td 3 Ts <0001> Tj EMC EMC ET",
      [{ x: 144, y: 708 }, { x: 200, y: 588 }],
    ],
    ["where the first glyphs are shown, not where the span is opened", "BT /Span BMC 10 20 Td <0001> Tj 5 0 Td <0002> Tj EMC ET", [{ x: 10, y: 20 }]],
    ["a scaled line matrix", "BT 2 0 0 2 100 100 Tm /Span BMC 10 -6 Td <0001> Tj EMC ET", [{ x: 120, y: 88 }]],
    ["unknown after a line begun by the leading, or with the drawing space moved", "BT 0 0 Td T* /Span BMC <0001> Tj EMC ET 1 0 0 -1 0 792 cm BT /Span BMC 9 9 Td <0001> Tj EMC ET", [null, null]],
    ["none for a span that shows nothing", "BT 9 9 Td /Span BMC EMC ET", [null]],
  ])("where a span's text begins: %s", (_name, content, expected) => {
    const origins: ({ x: number; y: number } | null)[] = [];
    expect(spanTextsOf(bytes(content), () => null, undefined, origins)).toHaveLength(expected.length);
    expect(origins).toEqual(expected);
  });

  // The face F1 draws 500 thousandths a glyph, but code 2 (a glyph of no text of its own) draws none.
  const widthsOf = (face: string): GlyphWidths | null => (face === "F1" ? { bytesPerCode: 2, widthOf: (code) => (code === 2 ? 0 : 500) } : null);
  it.each<[string, string, ({ x: number; y: number; end?: number } | null)[]]>([
    [
      "its glyphs' widths and the moves between them, at the text's size, scaling and spacing",
      "BT /F1 12 Tf 50 Tz 1 Tc 100 700 Td /Span <</ActualText <FEFF0041>>> BDC [<0001> -250 <0002> <0001>] TJ EMC ET",
      [{ x: 100, y: 700, end: 109 }],
    ],
    ["the glyphs of every string it shows", "BT /F1 12 Tf 10 20 Td /Span BMC <0001> Tj <00010001> Tj EMC ET", [{ x: 10, y: 20, end: 28 }]],
    ["a scaled line matrix", "BT 2 0 0 2 100 100 Tm /F1 12 Tf /Span BMC <0001> Tj EMC ET", [{ x: 100, y: 100, end: 112 }]],
    [
      "unknown in a face of unknown widths, or after glyphs shown outside a span from the same place",
      "BT /F9 12 Tf 10 20 Td /Span BMC <0001> Tj EMC /F1 12 Tf 0 -12 Td <0001> Tj /Span BMC <0001> Tj EMC ET",
      [{ x: 10, y: 20 }, { x: 10, y: 8 }],
    ],
  ])("where a span's glyphs end: %s", (_name, content, expected) => {
    const origins: ({ x: number; y: number; end?: number } | null)[] = [];
    expect(spanTextsOf(bytes(content), () => null, undefined, origins, widthsOf)).toHaveLength(expected.length);
    expect(origins).toEqual(expected);
  });

  it("gives up past the most spans a page may hold", () => {
    expect(spanTextsOf(bytes("/Span BDC EMC\n".repeat(MOST_SPANS + 1)))).toBeNull();
  });
});
