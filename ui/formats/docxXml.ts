// Paragraphs of a Word main document part, found with patterns (no DOM): text, tabs, breaks,
// alignment, indentation, paragraph style and page breaks.
import type { DocxAlign, DocxParagraph } from "./docxImportTypes";

const PARAGRAPH = /<w:p(?=[\s>/])[^>]*?(?:\/>|>([\s\S]*?)<\/w:p>)/g;
const PROPERTIES = /<w:pPr(?:\s[^>]*)?(?:\/>|>([\s\S]*?)<\/w:pPr>)/;
const RUN = /<w:r(?=[\s>/])[^>]*?(?:\/>|>([\s\S]*?)<\/w:r>)/g;
const RUN_PARTS = /<w:t(?=[\s>/])[^>]*?(?:\/>|>([\s\S]*?)<\/w:t>)|<w:tab(?=[\s>/])[^>]*>|<w:br(?=[\s>/])([^>]*)>|<w:cr(?=[\s>/])[^>]*>/g;

const attribute = (tag: string, name: string): string | null => {
  const m = new RegExp(`\\s${name}="([^"]*)"`).exec(tag);
  return m ? m[1] : null;
};
const element = (xml: string, name: string): string | null => new RegExp(`<${name}(?=[\\s/>])[^>]*>`).exec(xml)?.[0] ?? null;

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

export function parseDocumentXml(xml: string): DocxParagraph[] {
  const paragraphs: DocxParagraph[] = [];
  for (const p of xml.matchAll(PARAGRAPH)) {
    const body = p[1] ?? "";
    const propertiesMatch = PROPERTIES.exec(body);
    const properties = propertiesMatch?.[1] ?? "";
    const jc = element(properties, "w:jc");
    const ind = element(properties, "w:ind");
    const style = element(properties, "w:pStyle");
    const left = ind !== null && attribute(ind, "w:left") !== null ? "w:left" : "w:start";
    const shared = {
      align: alignment(jc === null ? null : attribute(jc, "w:val")),
      indentLeft: twips(ind, left),
      firstLine: twips(ind, "w:firstLine") - twips(ind, "w:hanging"),
      styleId: style === null ? null : attribute(style, "w:val"),
      ...paragraphSpacing(element(properties, "w:spacing")),
    };
    const runsXml = propertiesMatch ? body.slice(0, propertiesMatch.index) + body.slice(propertiesMatch.index + propertiesMatch[0].length) : body;
    const segments: string[] = [""];
    for (const run of runsXml.matchAll(RUN)) {
      const content = run[1] ?? "";
      const rPrEnd = content.indexOf("</w:rPr>");
      const caps = rPrEnd >= 0 && switchedOn(content.slice(0, rPrEnd), "w:caps");
      for (const part of content.matchAll(RUN_PARTS)) {
        const tag = part[0];
        if (tag.startsWith("<w:t") && !tag.startsWith("<w:tab")) {
          const text = decodeEntities(part[1] ?? "");
          segments[segments.length - 1] += caps ? text.toUpperCase() : text;
        } else if (tag.startsWith("<w:tab")) {
          segments[segments.length - 1] += "\t";
        } else if (tag.startsWith("<w:br") && attribute(tag, "w:type") === "page") {
          segments.push("");
        } else {
          segments[segments.length - 1] += "\n";
        }
      }
    }
    segments.forEach((text, index) =>
      paragraphs.push({
        text,
        ...shared,
        pageBreakBefore: index === 0 && switchedOn(properties, "w:pageBreakBefore"),
        pageBreakAfter: index < segments.length - 1,
      }),
    );
  }
  return paragraphs;
}
