// A face's character map for readers, as the PDF writers that made the document wrote it.
import { describe, expect, it } from "vitest";
import { codeTextsOfMap, MOST_CODES } from "./pdfToUnicode";

const bytes = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const HEAD = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n";
const map = (body: string, space = "<0000><ffff>") => bytes(`${HEAD}1 begincodespacerange\n${space}\nendcodespacerange\n${body}\nendcmap\nend\nend`);

describe("a face's character map", () => {
  it.each<[string, string, [number, string][]]>([
    ["single codes, one of a cluster and one of nothing", "3 beginbfchar\n<0001> <0041>\n<0002><0915094D0937>\n<0003> <>\nendbfchar", [[1, "A"], [2, "क्ष"], [3, ""]]],
    ["a range counting up", "1 beginbfrange\n<0010> <0012> <0430>\nendbfrange", [[0x10, "а"], [0x11, "б"], [0x12, "в"]]],
    ["a range of listed texts", "1 beginbfrange\n<0005> <0006> [<0066 0069> <D83DDE00>]\nendbfrange", [[5, "fi"], [6, "😀"]]],
  ])("%s", (_name, body, codes) => {
    const read = codeTextsOfMap(map(body))!;
    expect(read.bytesPerCode).toBe(2);
    expect([...read.texts]).toEqual(codes);
  });

  it("reads codes of one byte, and nothing of a map without a code space", () => {
    expect(codeTextsOfMap(map("1 beginbfchar <41> <0041> endbfchar", "<00> <ff>"))).toEqual({ bytesPerCode: 1, texts: new Map([[0x41, "A"]]) });
    expect(codeTextsOfMap(bytes("1 beginbfchar <0001> <0041> endbfchar"))).toBeNull();
  });

  it("stops after the most codes, however the map repeats its ranges", () => {
    const ranges = "1 beginbfrange <0000> <ffff> <0041> endbfrange\n".repeat(1000);
    const read = codeTextsOfMap(map(ranges))!;
    expect(read.texts.size).toBe(MOST_CODES);
    expect(read.texts.get(0)).toBe("A");
  });
});
