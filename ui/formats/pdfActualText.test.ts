// The spans of a content stream and the text each says it shows, read in one pass whatever the stream holds.
import { describe, expect, it } from "vitest";
import { MOST_SPANS, spanTextsOf } from "./pdfActualText";

const bytes = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));

describe("spans of a content stream", () => {
  it.each<[string, string, (string | null)[] | null]>([
    ["a hex string in UTF-16", "/Span <</ActualText <FEFF05E905DC>>> BDC [<0001>] TJ EMC", ["של"]],
    ["a literal string with escapes and balanced brackets", "/Span <</ActualText (a\\(b\\) (c) \\101\\\n)>> BDC EMC", ["a(b) (c) A"]],
    ["a span without ActualText, and other tags", "/Span <</Lang (en)>> BDC EMC /P <</MCID 0>> BDC EMC /Span BMC EMC", [null]],
    ["an ActualText inside a nested dictionary is not the span's", "/Span <</X <</ActualText (no)>> >> BDC EMC", [null]],
    ["strings and brackets of shown text are no operands of the span", "(/Span <<) Tj [(>>) 3 (BDC)] TJ /Span <</ActualText <FEFF0041>>> BDC EMC", ["A"]],
    ["a comment and inline image data", "% /Span <</ActualText (x)>> BDC\nBI /W 1 ID /Span BDC EI /Span <</ActualText (y)>> BDC EMC", ["y"]],
    ["an unterminated string ends the stream", "/Span <</ActualText (never closed BDC", []],
  ])("%s", (_name, content, spans) => {
    expect(spanTextsOf(bytes(content))).toEqual(spans);
  });

  it("gives up past the most spans a page may hold", () => {
    expect(spanTextsOf(bytes("/Span BDC EMC\n".repeat(MOST_SPANS + 1)))).toBeNull();
  });
});
