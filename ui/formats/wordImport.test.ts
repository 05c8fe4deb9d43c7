import { strToU8, zipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { DOCX_MESSAGES, DocxImportError } from "./docxImportTypes";
import { layoutSyntheticPages, normaliseParagraph, placeParagraphs, styleKind, wrapWords } from "./docxLayout";
import { docxToFountain } from "./docxToFountain";
import { DocxPartMismatchError, readDocumentXml } from "./docxZip";
import { decodeEntities, parseDocumentXml } from "./docxXml";
import { LIBREOFFICE_TEST_MS, libreOfficeConvert, makeDocx } from "./testing/formatFixtures";

const W = `xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"`;
const docxOf = (body: string, extra: Record<string, Uint8Array> = {}) =>
  zipSync({ "word/document.xml": strToU8(`<?xml version="1.0"?><w:document ${W}><w:body>${body}</w:body></w:document>`), ...extra });
const p = (text: string, pPr = "") => `<w:p>${pPr ? `<w:pPr>${pPr}</w:pPr>` : ""}<w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;

describe("Word import of files made by python-docx", () => {
  it("converts a styled document by its styles alone, whatever its indentation", () => {
    const bytes = makeDocx([
      { text: "INT. KITCHEN - NIGHT", style: "Scene Heading" },
      { text: "The kettle screams.", style: "Action" },
      { text: "MARY", style: "Character", indent_pt: 5 },
      { text: "(tired)", style: "Parenthetical" },
      { text: "Who left this on?", style: "Dialogue", indent_pt: 200 },
      { text: "JOHN", style: "Character" },
      { text: "Not me.", style: "Dialogue" },
      { text: "CUT TO:", style: "Transition" },
    ]);
    const { fountain, mode, summary } = docxToFountain(bytes);
    expect(mode).toBe("layout");
    expect(fountain).toBe(
      "INT. KITCHEN - NIGHT\n\nThe kettle screams.\n\nMARY\n(tired)\nWho left this on?\n\nJOHN\nNot me.\n\nCUT TO:\n",
    );
    expect(summary?.elements).toMatchObject({ scene_heading: 1, character: 2, dialogue: 2, parenthetical: 1, transition: 1 });
  }, 30_000);

  it("reads cues in capitals at indent 0 with their speech; a second paragraph after a speech is action again", () => {
    const bytes = makeDocx([
      { text: "EXT. BEACH - DAY" },
      { text: "Waves." },
      { text: "ANNA (V.O.)" },
      { text: "I came back every summer." },
      { text: "She walks on." },
      { text: "LEO" },
      { text: "(shouting)" },
      { text: "Wait for me!" },
      { text: "a run in capitals", caps: true },
    ]);
    const { fountain } = docxToFountain(bytes);
    expect(fountain).toBe(
      "EXT. BEACH - DAY\n\nWaves.\n\nANNA (V.O.)\nI came back every summer.\n\nShe walks on.\n\nLEO\n(shouting)\nWait for me!\n\n!A RUN IN CAPITALS\n",
    );
  }, 30_000);

  it("splits a paragraph at a hard page break onto two synthetic pages", () => {
    const bytes = makeDocx([
      { text: "INT. HALL - DAY" },
      { text: "The end of page one.", page_break_after: "The start of page two." },
    ]);
    const paragraphs = parseDocumentXml(readDocumentXml(bytes));
    expect(paragraphs.map((x) => [x.text, x.pageBreakAfter])).toEqual([
      ["INT. HALL - DAY", false],
      ["The end of page one.", true],
      ["The start of page two.", false],
    ]);
    const normalised = paragraphs.map(normaliseParagraph);
    const pages = layoutSyntheticPages(normalised, placeParagraphs(normalised));
    expect(pages.map((page) => page.runs.map((r) => r.text))).toEqual([
      ["INT. HALL - DAY", "The end of page one."],
      ["The start of page two."],
    ]);
  }, 30_000);

  it("imports a letter without headings or cues as plain text", () => {
    const bytes = makeDocx([{ text: "Dear Sam," }, { text: "" }, { text: "Thank you for the script." }, { text: "" }, { text: "Ann" }]);
    expect(docxToFountain(bytes)).toEqual({ fountain: "Dear Sam,\n\nThank you for the script.\n\nAnn\n", summary: null, mode: "plain" });
  }, 30_000);
});

describe("Word import of a file LibreOffice made from our own text", () => {
  it("keeps the headings, cues and speeches of a plain screenplay text", async () => {
    const text = [
      "INT. OFFICE - DAY", "", "Rain on the window.", "", "DETECTIVE RUIZ", "Sit down.", "",
      "MARY", "(nervous)", "I didn't do it.", "", "EXT. STREET - NIGHT", "", "Sirens.", "", "FADE OUT.", "",
    ].join("\n");
    const bytes = await libreOfficeConvert("script.txt", text, "docx");
    const { fountain, mode } = docxToFountain(bytes);
    expect(mode).toBe("layout");
    expect(fountain).toBe(
      "INT. OFFICE - DAY\n\nRain on the window.\n\nDETECTIVE RUIZ\nSit down.\n\nMARY\n(nervous)\nI didn't do it.\n\nEXT. STREET - NIGHT\n\nSirens.\n\nFADE OUT.\n",
    );
  }, LIBREOFFICE_TEST_MS);
});

describe("hostile Word files", () => {
  const refusal = (bytes: Uint8Array) => {
    try {
      docxToFountain(bytes);
    } catch (error) {
      return error;
    }
    return null;
  };

  it.each([
    ["a text file renamed .docx", strToU8("INT. HOUSE - DAY\n\nNot a zip at all.\n"), "not_a_docx"],
    ["a zip without the document part", zipSync({ "word/other.xml": strToU8("<x/>") }), "not_a_docx"],
    ["a document without text", docxOf(`<w:p/><w:p><w:r><w:t></w:t></w:r></w:p>`), "empty_document"],
  ])("%s", (_, bytes, code) => {
    const error = refusal(bytes);
    expect(error).toBeInstanceOf(DocxImportError);
    expect((error as DocxImportError).code).toBe(code);
    expect((error as DocxImportError).message).toBe(DOCX_MESSAGES[code as DocxImportError["code"]]);
  });

  it("refuses a zip bomb by its declared size, without inflating it", () => {
    const huge = new Uint8Array(64 * 1024 * 1024 + 1).fill(0x20);
    const bomb = zipSync({ "word/document.xml": huge }, { level: 1 });
    expect(bomb.length).toBeLessThan(1024 * 1024);
    expect((refusal(bomb) as DocxImportError).code).toBe("document_too_large");
  }, 60_000);

  it("refuses a zip whose header lies about the part's size, whether smaller or larger", () => {
    const honest = docxOf(p("INT. HOUSE - DAY") + p("Words."));
    const realSize = new TextEncoder().encode(
      `<?xml version="1.0"?><w:document ${W}><w:body>${p("INT. HOUSE - DAY") + p("Words.")}</w:body></w:document>`,
    ).length;
    for (const declared of [40, realSize + 500]) {
      const lying = honest.slice();
      const view = new DataView(lying.buffer);
      // Local header (offset 0) and central directory entry both carry the uncompressed size.
      view.setUint32(22, declared, true);
      for (let at = lying.length - 22; at > 0; at--) {
        if (view.getUint32(at, true) === 0x02014b50) {
          view.setUint32(at + 24, declared, true);
          break;
        }
      }
      expect(refusal(lying)).toBeInstanceOf(DocxPartMismatchError);
    }
  });

  it("turns invalid numeric character references into U+FFFD and decodes the rest", () => {
    expect(decodeEntities("&#0;&#xD800;&#x110000;&#99999999999;&#65;&#x263A;&amp;lt;&lt;&quot;")).toBe(
      "\uFFFD\uFFFD\uFFFD\uFFFDA\u263A&lt;<\"",
    );
    const { fountain } = docxToFountain(docxOf(p("INT. HOUSE - DAY") + p("A &#xD800; B &#1114112;.")));
    expect(fountain).toContain("A \uFFFD B \uFFFD.");
  });

  it("scans malformed XML without failing: unclosed paragraphs are not read", () => {
    const bytes = docxOf(`${p("INT. HOUSE - DAY")}${p("Safe.")}<w:p><w:r><w:t>never closed`);
    expect(docxToFountain(bytes).fountain).toBe("INT. HOUSE - DAY\n\nSafe.\n");
  });
});

describe("paragraph scan", () => {
  it("reads alignment, indentation, style, page breaks, tabs and line breaks", () => {
    const xml = `<w:document ${W}><w:body><w:p><w:pPr><w:pStyle w:val="Dialog1"/><w:jc w:val="end"/><w:ind w:start="720" w:hanging="360"/><w:pageBreakBefore w:val="off"/></w:pPr><w:r><w:rPr><w:caps w:val="false"/></w:rPr><w:tab/><w:t>a</w:t><w:br/><w:t>b</w:t><w:cr/></w:r></w:p><w:p><w:pPr><w:pageBreakBefore/></w:pPr></w:p></w:body></w:document>`;
    expect(parseDocumentXml(xml)).toEqual([
      { text: "\ta\nb\n", align: "right", indentLeft: 36, firstLine: -18, styleId: "Dialog1", spaceBefore: 0, spaceAfter: 0, pageBreakBefore: false, pageBreakAfter: false },
      { text: "", align: null, indentLeft: 0, firstLine: 0, styleId: null, spaceBefore: 0, spaceAfter: 0, pageBreakBefore: true, pageBreakAfter: false },
    ]);
  });

  it.each([
    ["SceneHeading", "scene_heading"], ["Slugline", "scene_heading"], ["Wryly", "parenthetical"], ["CharacterCue", "character"],
    ["Dialogue", "dialogue"], ["TransitionRight", "transition"], ["Action", "action"], ["Action2", "action"],
    ["ActionLine", null], ["Centered", "centered"], ["Normal", null],
  ])("style %s is %s", (id, kind) => {
    expect(styleKind(id)).toBe(kind);
  });
});

describe("the main part's text", () => {
  const partOf = (bytes: Uint8Array) => readDocumentXml(zipSync({ "word/document.xml": bytes }));
  it.each([
    ["ASCII", "<w:t>Plain &amp; simple</w:t>"],
    ["accents", "<w:t>Café crème, naïve</w:t>"],
    ["other scripts and emoji", "<w:t>夜の廊下 🎬 Привет</w:t>"],
  ])("reads %s as UTF-8", (_, xml) => {
    expect(partOf(new TextEncoder().encode(xml))).toBe(xml);
  });

  it("refuses bytes that are not UTF-8", () => {
    expect(() => partOf(Uint8Array.from([0x3c, 0x77, 0xff, 0x3e]))).toThrow(TypeError);
  });
});

describe("line wrapping", () => {
  it.each([
    ["fits exactly", "one two three", 13, ["one two three"]],
    ["one character over", "one two three", 12, ["one two", "three"]],
    ["a word longer than the width", "a supercalifragilistic word", 10, ["a", "supercalifragilistic", "word"]],
    ["spaces inside a line that fits", "a  b", 10, ["a  b"]],
    ["a space in front", " a b", 10, ["a b"]],
    ["empty", "", 10, []],
  ])("%s", (_, line, width, expected) => {
    expect(wrapWords(line, width)).toEqual(expected);
  });
});
