// Paragraphs of a Word main document part, found with patterns (no DOM): text, tabs, breaks,
// alignment, indentation, paragraph style and page breaks.
import type { DocxAlign, DocxParagraph } from "./docxImportTypes";
import { nextFinder } from "./forwardSearch";

interface FoundElement {
  /** The start tag, from "<" to its ">". */
  tag: string;
  /** What stands between the start tag and the end tag; null for an empty-element tag. */
  body: string | null;
  /** Where the element starts and where the text after it begins. */
  start: number;
  end: number;
}

const opensTag = (xml: string, at: number, length: number) => {
  const after = xml.charCodeAt(at + length);
  return after === 0x3e || after === 0x2f || after === 0x20 || after === 0x09 || after === 0x0a || after === 0x0d;
};

/**
 * The elements named `name` in document order, each up to the first end tag of that name after its
 * start tag (a start tag that is never closed is skipped). One pass: every search moves forward, so an
 * unclosed tag repeated a million times costs no more than reading the text once. A reader rather than a
 * generator: the runs of each of a long document's millions of paragraphs are read with one.
 */
class ElementReader {
  private readonly open: string;
  private readonly close: string;
  private readonly nextOpen: (at: number) => number;
  private readonly nextClose: (at: number) => number;
  private readonly nextGt: (at: number) => number;
  private at = 0;

  constructor(
    private readonly xml: string,
    name: string,
  ) {
    this.open = `<${name}`;
    this.close = `</${name}>`;
    this.nextOpen = nextFinder(xml, this.open);
    this.nextClose = nextFinder(xml, this.close);
    this.nextGt = nextFinder(xml, ">");
  }

  /** The next element, or null after the last. */
  next(): FoundElement | null {
    const { xml, open, close } = this;
    for (;;) {
      const start = this.nextOpen(this.at);
      if (start < 0) return null;
      if (!opensTag(xml, start, open.length)) {
        this.at = start + 1;
        continue;
      }
      const gt = this.nextGt(start + open.length);
      if (gt < 0) return null;
      const tag = xml.slice(start, gt + 1);
      if (gt > start + open.length && xml.charCodeAt(gt - 1) === 0x2f) {
        this.at = gt + 1;
        return { tag, body: null, start, end: gt + 1 };
      }
      const end = this.nextClose(gt + 1);
      if (end < 0) {
        this.at = start + 1;
        continue;
      }
      this.at = end + close.length;
      return { tag, body: xml.slice(gt + 1, end), start, end: end + close.length };
    }
  }
}

function* elementsIn(xml: string, name: string): Generator<FoundElement> {
  const reader = new ElementReader(xml, name);
  for (let element = reader.next(); element !== null; element = reader.next()) yield element;
}

const firstElement = (xml: string, name: string): FoundElement | null => new ElementReader(xml, name).next();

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

type RunPart = { kind: "text"; text: string } | { kind: "tab" } | { kind: "break"; tag: string } | { kind: "line" };

const RUN_PART_TAGS: [string, RunPart["kind"] | "t"][] = [["<w:tab", "tab"], ["<w:br", "break"], ["<w:cr", "line"], ["<w:t", "t"]];

function runPartTag(content: string, at: number): (typeof RUN_PART_TAGS)[number] | null {
  for (const entry of RUN_PART_TAGS) if (content.startsWith(entry[0], at) && opensTag(content, at, entry[0].length)) return entry;
  return null;
}

/** Text, tabs and breaks of a run in order, in one forward pass like the paragraphs. */
function eachRunPart(content: string, each: (part: RunPart) => void): void {
  const nextLt = nextFinder(content, "<");
  const nextGt = nextFinder(content, ">");
  const nextTextEnd = nextFinder(content, "</w:t>");
  let at = 0;
  for (;;) {
    const lt = nextLt(at);
    if (lt < 0) return;
    const match = runPartTag(content, lt);
    if (!match) {
      at = lt + 1;
      continue;
    }
    const [open, kind] = match;
    const gt = nextGt(lt + open.length);
    if (gt < 0) return;
    if (kind !== "t") {
      each(kind === "break" ? { kind, tag: content.slice(lt, gt + 1) } : kind === "tab" ? { kind } : { kind: "line" });
      at = gt + 1;
    } else if (gt > lt + open.length && content.charCodeAt(gt - 1) === 0x2f) {
      each({ kind: "text", text: "" });
      at = gt + 1;
    } else {
      const end = nextTextEnd(gt + 1);
      if (end < 0) {
        at = lt + 1;
        continue;
      }
      each({ kind: "text", text: content.slice(gt + 1, end) });
      at = end + "</w:t>".length;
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
  for (const p of elementsIn(xml, "w:p")) {
    const body = p.body ?? "";
    // Most paragraphs of a long document have no properties of their own: not searched for then.
    const propertiesMatch = body.includes("<w:pPr") ? firstElement(body, "w:pPr") : null;
    const properties = propertiesMatch?.body ?? "";
    const shared = properties === "" ? NO_PROPERTIES : paragraphProperties(properties);
    const runsXml = propertiesMatch ? body.slice(0, propertiesMatch.start) + body.slice(propertiesMatch.end) : body;
    const segments: string[] = [""];
    const runs = new ElementReader(runsXml, "w:r");
    for (let run = runs.next(); run !== null; run = runs.next()) {
      const content = run.body ?? "";
      const rPrEnd = content.indexOf("</w:rPr>");
      const caps = rPrEnd >= 0 && switchedOn(content.slice(0, rPrEnd), "w:caps");
      eachRunPart(content, (part) => {
        if (part.kind === "text") {
          const text = decodeEntities(part.text);
          segments[segments.length - 1] += caps ? text.toUpperCase() : text;
        } else if (part.kind === "tab") {
          segments[segments.length - 1] += "\t";
        } else if (part.kind === "break" && attribute(part.tag, "w:type") === "page") {
          segments.push("");
        } else {
          segments[segments.length - 1] += "\n";
        }
      });
    }
    for (let index = 0; index < segments.length; index++) {
      yield {
        text: segments[index],
        ...shared,
        pageBreakBefore: index === 0 && properties !== "" && switchedOn(properties, "w:pageBreakBefore"),
        pageBreakAfter: index < segments.length - 1,
      };
    }
  }
}
