// Paragraphs of a Word main document part, found with patterns (no DOM): text, tabs, breaks,
// alignment, indentation, paragraph style and page breaks.
import type { DocxAlign, DocxParagraph } from "./docxImportTypes";
import { ForwardSearch } from "./forwardSearch";

const opensTag = (xml: string, at: number, length: number) => {
  const after = xml.charCodeAt(at + length);
  return after === 0x3e || after === 0x2f || after === 0x20 || after === 0x09 || after === 0x0a || after === 0x0d;
};

/**
 * The elements named `name` in document order, each up to the first end tag of that name after its
 * start tag (a start tag that is never closed is skipped). One pass: every search moves forward, so an
 * unclosed tag repeated a million times costs no more than reading the text once. The element found last
 * is told by positions in the reader itself, and one reader can be set to read another text: the runs of
 * each of a long document's millions of paragraphs are read with one reader, and no record is made for
 * each element.
 */
class ElementReader {
  private readonly open: string;
  private readonly close: string;
  private readonly nextOpen: ForwardSearch;
  private readonly nextClose: ForwardSearch;
  private readonly nextGt: ForwardSearch;
  private xml = "";
  private at = 0;
  /** Where the element found last starts and where the text after it begins. */
  start = 0;
  end = 0;
  /** Where its content starts and ends; bodyStart is -1 for an empty-element tag. */
  bodyStart = -1;
  bodyEnd = -1;

  constructor(name: string, xml = "") {
    this.open = `<${name}`;
    this.close = `</${name}>`;
    this.nextOpen = new ForwardSearch(this.open);
    this.nextClose = new ForwardSearch(this.close);
    this.nextGt = new ForwardSearch(">");
    this.reset(xml);
  }

  reset(xml: string): void {
    this.xml = xml;
    this.at = 0;
    this.nextOpen.reset(xml);
    this.nextClose.reset(xml);
    this.nextGt.reset(xml);
  }

  /** Finds the next element; false after the last. */
  next(): boolean {
    const { xml, open, close } = this;
    for (;;) {
      const start = this.nextOpen.next(this.at);
      if (start < 0) return false;
      if (!opensTag(xml, start, open.length)) {
        this.at = start + 1;
        continue;
      }
      const gt = this.nextGt.next(start + open.length);
      if (gt < 0) return false;
      if (gt > start + open.length && xml.charCodeAt(gt - 1) === 0x2f) {
        this.at = gt + 1;
        this.found(start, gt + 1, -1, -1);
        return true;
      }
      const end = this.nextClose.next(gt + 1);
      if (end < 0) {
        this.at = start + 1;
        continue;
      }
      this.at = end + close.length;
      this.found(start, end + close.length, gt + 1, end);
      return true;
    }
  }

  /** The content of the element found last; null for an empty-element tag. */
  body(): string | null {
    return this.bodyStart < 0 ? null : this.xml.slice(this.bodyStart, this.bodyEnd);
  }

  private found(start: number, end: number, bodyStart: number, bodyEnd: number): void {
    this.start = start;
    this.end = end;
    this.bodyStart = bodyStart;
    this.bodyEnd = bodyEnd;
  }
}

const attribute = (tag: string, name: string): string | null => {
  const m = new RegExp(`\\s${name}="([^"]*)"`).exec(tag);
  return m ? m[1] : null;
};
const element = (xml: string, name: string): string | null => {
  const start = xml.indexOf(`<${name}`);
  for (let at = start; at >= 0; at = xml.indexOf(`<${name}`, at + 1)) {
    if (!opensTag(xml, at, name.length + 1)) continue;
    const gt = xml.indexOf(">", at);
    return gt < 0 ? null : xml.slice(at, gt + 1);
  }
  return null;
};

/** An on/off property: present and not switched off by w:val "0", "false" or "off". */
function switchedOn(xml: string, name: string): boolean {
  const tag = element(xml, name);
  if (tag === null) return false;
  const value = attribute(tag, "w:val");
  return value === null || !/^(?:0|false|off)$/i.test(value);
}

const twips = (tag: string | null, name: string): number => {
  const value = tag === null ? null : attribute(tag, name);
  const n = value === null ? NaN : Number(value);
  return Number.isFinite(n) ? n / 20 : 0;
};

function codePoint(value: number): string {
  const valid = Number.isInteger(value) && value > 0 && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff);
  return valid ? String.fromCodePoint(value) : "\uFFFD";
}

/** Character references first (a broken one becomes U+FFFD), then the named ones, &amp; last. */
export function decodeEntities(text: string): string {
  if (!text.includes("&")) return text;
  return text
    .replace(/&#[xX]([0-9a-fA-F]+);/g, (_, hex: string) => codePoint(hex.length > 8 ? NaN : parseInt(hex, 16)))
    .replace(/&#([0-9]+);/g, (_, dec: string) => codePoint(dec.length > 8 ? NaN : parseInt(dec, 10)))
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&amp;/g, "&");
}

/** Space above and below a paragraph in points: twentieths of a point, or hundredths of a line. */
function paragraphSpacing(tag: string | null): { spaceBefore: number; spaceAfter: number } {
  const side = (points: string, lines: string) => {
    const inLines = tag === null ? null : attribute(tag, lines);
    const n = inLines === null ? NaN : Number(inLines);
    return Number.isFinite(n) ? Math.max(0, (n / 100) * 12) : Math.max(0, twips(tag, points));
  };
  return { spaceBefore: side("w:before", "w:beforeLines"), spaceAfter: side("w:after", "w:afterLines") };
}

function alignment(value: string | null): DocxAlign | null {
  switch (value) {
    case "center":
      return "center";
    case "right":
    case "end":
      return "right";
    case "both":
    case "distribute":
      return "both";
    case "left":
    case "start":
      return "left";
    default:
      return null;
  }
}

type RunPartKind = "text" | "tab" | "break" | "line";

const RUN_PART_TAGS: [string, RunPartKind | "t"][] = [["<w:tab", "tab"], ["<w:br", "break"], ["<w:cr", "line"], ["<w:t", "t"]];

function runPartTag(content: string, at: number): (typeof RUN_PART_TAGS)[number] | null {
  for (const entry of RUN_PART_TAGS) if (content.startsWith(entry[0], at) && opensTag(content, at, entry[0].length)) return entry;
  return null;
}

/**
 * Text, tabs and breaks of a run in order, in one forward pass like the paragraphs. `each` gets a part's
 * kind and, for text, the text and, for a break, its tag ("" for the others). One reader serves every
 * run: a run makes no searchers and no record for each of its parts.
 */
class RunPartReader {
  private readonly nextLt = new ForwardSearch("<");
  private readonly nextGt = new ForwardSearch(">");
  private readonly nextTextEnd = new ForwardSearch("</w:t>");

  constructor(private readonly each: (kind: RunPartKind, value: string) => void) {}

  read(content: string): void {
    const { nextLt, nextGt, nextTextEnd, each } = this;
    nextLt.reset(content);
    nextGt.reset(content);
    nextTextEnd.reset(content);
    let at = 0;
    for (;;) {
      const lt = nextLt.next(at);
      if (lt < 0) return;
      const match = runPartTag(content, lt);
      if (!match) {
        at = lt + 1;
        continue;
      }
      const [open, kind] = match;
      const gt = nextGt.next(lt + open.length);
      if (gt < 0) return;
      if (kind !== "t") {
        each(kind, kind === "break" ? content.slice(lt, gt + 1) : "");
        at = gt + 1;
      } else if (gt > lt + open.length && content.charCodeAt(gt - 1) === 0x2f) {
        each("text", "");
        at = gt + 1;
      } else {
        const end = nextTextEnd.next(gt + 1);
        if (end < 0) {
          at = lt + 1;
          continue;
        }
        each("text", content.slice(gt + 1, end));
        at = end + "</w:t>".length;
      }
    }
  }
}

type ParagraphProperties = Pick<DocxParagraph, "align" | "indentLeft" | "firstLine" | "styleId" | "spaceBefore" | "spaceAfter">;

/** What a paragraph without properties of its own reads as (most of a long document's paragraphs). */
const NO_PROPERTIES: ParagraphProperties = { align: null, indentLeft: 0, firstLine: 0, styleId: null, spaceBefore: 0, spaceAfter: 0 };

function paragraphProperties(properties: string): ParagraphProperties {
  const jc = element(properties, "w:jc");
  const ind = element(properties, "w:ind");
  const style = element(properties, "w:pStyle");
  const left = ind !== null && attribute(ind, "w:left") !== null ? "w:left" : "w:start";
  return {
    align: alignment(jc === null ? null : attribute(jc, "w:val")),
    indentLeft: twips(ind, left),
    firstLine: twips(ind, "w:firstLine") - twips(ind, "w:hanging"),
    styleId: style === null ? null : attribute(style, "w:val"),
    ...paragraphSpacing(element(properties, "w:spacing")),
  };
}

export function parseDocumentXml(xml: string): DocxParagraph[] {
  return Array.from(documentParagraphs(xml));
}

/** The paragraphs one by one, so that a caller can keep a smaller record of each instead. */
export function* documentParagraphs(xml: string): Generator<DocxParagraph> {
  // The readers and the handler of run parts are made once for the whole document: a long document has
  // millions of paragraphs, each of which would otherwise make its own and leave them as garbage.
  let segments: string[] = [""];
  let caps = false;
  const parts = new RunPartReader((kind, value) => {
    if (kind === "text") {
      const text = decodeEntities(value);
      segments[segments.length - 1] += caps ? text.toUpperCase() : text;
    } else if (kind === "tab") {
      segments[segments.length - 1] += "\t";
    } else if (kind === "break" && attribute(value, "w:type") === "page") {
      segments.push("");
    } else {
      segments[segments.length - 1] += "\n";
    }
  });
  const runs = new ElementReader("w:r");
  const paragraphs = new ElementReader("w:p", xml);
  while (paragraphs.next()) {
    const body = paragraphs.body() ?? "";
    // Most paragraphs of a long document have no properties of their own: not searched for then.
    let properties = "";
    let runsXml = body;
    if (body.includes("<w:pPr")) {
      const found = new ElementReader("w:pPr", body);
      if (found.next()) {
        properties = found.body() ?? "";
        runsXml = body.slice(0, found.start) + body.slice(found.end);
      }
    }
    const shared = properties === "" ? NO_PROPERTIES : paragraphProperties(properties);
    segments = [""];
    runs.reset(runsXml);
    while (runs.next()) {
      const content = runs.body() ?? "";
      const rPrEnd = content.indexOf("</w:rPr>");
      caps = rPrEnd >= 0 && switchedOn(content.slice(0, rPrEnd), "w:caps");
      parts.read(content);
    }
    const pageBreakBefore = properties !== "" && switchedOn(properties, "w:pageBreakBefore");
    const read = segments;
    for (let index = 0; index < read.length; index++) {
      yield {
        text: read[index],
        ...shared,
        pageBreakBefore: index === 0 && pageBreakBefore,
        pageBreakAfter: index < read.length - 1,
      };
    }
  }
}
