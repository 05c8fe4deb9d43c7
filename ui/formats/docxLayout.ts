// Word paragraphs placed where they would stand on a printed screenplay page (by style, by the
// document's own indentation, or by the shape of the text) and laid out on synthetic pages that the
// PDF conversion reads like a printed script.
import type { DocxAlign, DocxParagraph } from "./docxImportTypes";
import type { PdfPage, PdfTextRun } from "./pdfImportTypes";
import { isAllCaps, isSceneHeadingStart } from "./screenplayPatterns";

export const SYNTHETIC = {
  pageWidth: 612, pageHeight: 792, charWidth: 7.2, lineHeight: 12, firstBaseline: 720, lowestBaseline: 72,
  left: 108, rightEdge: 540, tab: 36, dialogue: 180, parenthetical: 223.2, character: 266.4,
} as const;
const INDENT_STEP = 4;
const LEVEL_DISTANCE = 18;
const LONGEST_CUE = 40;
const PARAGRAPH_GAP = 24;
const CENTRED_WRAP = 60;

export type ElementStyle = "scene_heading" | "parenthetical" | "character" | "dialogue" | "transition" | "action" | "centered";

/** Screenplay templates name their paragraph styles after the elements. */
export function styleKind(styleId: string | null): ElementStyle | null {
  if (!styleId) return null;
  const id = styleId.toLowerCase();
  if (id.includes("scene") || id.includes("slug")) return "scene_heading";
  if (id.includes("parenthetical") || id.includes("wryly")) return "parenthetical";
  if (id.includes("character") || id.includes("cue")) return "character";
  if (id.includes("dialog")) return "dialogue";
  if (id.includes("transition")) return "transition";
  if (/^action\d*$/.test(id)) return "action";
  if (id.includes("center")) return "centered";
  return null;
}

export interface NormalisedParagraph {
  lines: string[];
  indent: number;
  align: DocxAlign | null;
  style: ElementStyle | null;
  pageBreakBefore: boolean;
  pageBreakAfter: boolean;
  spaceBefore: number;
  spaceAfter: number;
}

// Whitespace that normalising would change: more than one in a row, at either end, or other than a space.
const UNEVEN_SPACE = /\s\s|^\s|\s$|[^\S ]/;

export function normaliseParagraph(p: DocxParagraph): NormalisedParagraph {
  // Most paragraphs are one line of evenly spaced words: kept as they are, with no copies made.
  const even = !UNEVEN_SPACE.test(p.text);
  const raw = even ? null : p.text.split("\n");
  const leadingTabs = raw === null ? 0 : /^\t*/.exec(raw[0])![0].length;
  const lines =
    raw === null
      ? p.text === "" ? [] : [p.text]
      : raw
          .map((line) => line.replace(/^\t+/, "").replace(/\t/g, "  ").trimEnd().replace(/\s+/g, " ").trim())
          .filter((line) => line !== "");
  return {
    lines,
    indent: Math.max(0, p.indentLeft) + Math.max(0, p.firstLine) + SYNTHETIC.tab * leadingTabs,
    align: p.align,
    style: styleKind(p.styleId),
    pageBreakBefore: p.pageBreakBefore,
    pageBreakAfter: p.pageBreakAfter,
    spaceBefore: p.spaceBefore,
    spaceAfter: p.spaceAfter,
  };
}

// Spacing at least this much above the document's closest spacing reads as a blank line.
const SPACED_APART = 6;

/**
 * Paragraphs set apart from the text above them by paragraph spacing ("space before" of the paragraph
 * and "space after" of the one above), the way other writers set them apart with a blank paragraph.
 * Spacing every paragraph alike separates nothing.
 */
export function spacedApart(paragraphs: readonly NormalisedParagraph[]): boolean[] {
  const above: (number | null)[] = [];
  let afterPrevious: number | null = null;
  let least = Number.POSITIVE_INFINITY;
  for (const p of paragraphs) {
    if (p.lines.length === 0) {
      above.push(null);
      continue;
    }
    const space = afterPrevious === null ? null : afterPrevious + p.spaceBefore;
    if (space !== null && space < least) least = space;
    above.push(space);
    afterPrevious = p.spaceAfter;
  }
  return above.map((space) => space !== null && space >= least + SPACED_APART);
}

export function indentationIsMeaningful(paragraphs: readonly NormalisedParagraph[]): boolean {
  const filled = paragraphs.filter((p) => p.lines.length > 0);
  if (filled.length < 4) return false;
  const counts = new Map<number, number>();
  for (const p of filled) {
    const level = Math.round(p.indent / INDENT_STEP) * INDENT_STEP;
    counts.set(level, (counts.get(level) ?? 0) + 1);
  }
  const least = Math.max(1, Math.floor(filled.length * 0.05));
  const used = [...counts].filter(([, n]) => n >= least).map(([level]) => level).sort((a, b) => a - b);
  return used.length >= 2 && used[1] - used[0] >= LEVEL_DISTANCE;
}

export function blanksSeparateBlocks(paragraphs: readonly NormalisedParagraph[], spaced: readonly boolean[] = []): boolean {
  const filled = paragraphs.filter((p) => p.lines.length > 0).length;
  const gaps = paragraphs.length - filled + spaced.filter(Boolean).length;
  return filled > 0 && gaps >= filled / 10;
}

const DOCX_TRANSITION = /(?:TO:|^FADE (?:IN|OUT)[.:]?|^CUT TO BLACK\.|^FADE TO BLACK\.)$/;

function looksLikeTransition(p: NormalisedParagraph): boolean {
  return p.lines.length === 1 && isAllCaps(p.lines[0]) && (DOCX_TRANSITION.test(p.lines[0]) || p.align === "right");
}

function looksLikeCue(
  paragraphs: readonly NormalisedParagraph[],
  index: number,
  blankSeparated: boolean,
  spaced: readonly boolean[],
): boolean {
  const p = paragraphs[index];
  if (p.lines.length !== 1 || p.lines[0].length > LONGEST_CUE) return false;
  const line = p.lines[0];
  if (isSceneHeadingStart(line) || DOCX_TRANSITION.test(line)) return false;
  const name = line.replace(/\s*\([^()]*\)\s*$/, "").replace(/\s*\([^()]*\)\s*$/, "").trim();
  if (name === "" || !isAllCaps(name)) return false;
  let next: NormalisedParagraph | undefined;
  for (let j = index + 1; j < paragraphs.length; j++) {
    if (paragraphs[j].lines.length > 0) {
      // A speech stands directly below its cue; a capital line set apart from the next is action.
      if (blankSeparated && spaced[j]) return false;
      next = paragraphs[j];
      break;
    }
    if (blankSeparated) return false;
  }
  if (!next) return false;
  const first = next.lines[0];
  return !isSceneHeadingStart(first) && (!isAllCaps(first) || first.startsWith("("));
}

export type Placement = { kind: "left"; x: number } | { kind: "right" } | { kind: "centred" };

const RIGHT: Placement = Object.freeze({ kind: "right" });
const CENTRED: Placement = Object.freeze({ kind: "centred" });
const LEFT = Object.freeze({ kind: "left", x: SYNTHETIC.left } as const);

const STYLE_PLACEMENT: Record<ElementStyle, Placement> = {
  character: Object.freeze({ kind: "left", x: SYNTHETIC.character }),
  dialogue: Object.freeze({ kind: "left", x: SYNTHETIC.dialogue }),
  parenthetical: Object.freeze({ kind: "left", x: SYNTHETIC.parenthetical }),
  transition: RIGHT,
  centered: CENTRED,
  scene_heading: LEFT,
  action: LEFT,
};

export function placeParagraphs(paragraphs: readonly NormalisedParagraph[]): Placement[] {
  const meaningful = indentationIsMeaningful(paragraphs);
  const spaced = spacedApart(paragraphs);
  const blankSeparated = blanksSeparateBlocks(paragraphs, spaced);
  const placements: Placement[] = [];
  // One placement per column, shared by the paragraphs placed there (a document holds one per paragraph).
  const columns = new Map<number, Placement>(
    (["action", "dialogue", "parenthetical", "character"] as const).map((style) => {
      const placement = STYLE_PLACEMENT[style] as Extract<Placement, { kind: "left" }>;
      return [placement.x, placement];
    }),
  );
  const leftAt = (x: number): Placement => {
    let placement = columns.get(x);
    if (placement === undefined) {
      placement = Object.freeze({ kind: "left", x });
      columns.set(x, placement);
    }
    return placement;
  };
  // The last index that still belongs to the current speech; -1 when there is none.
  let speechEnd = -1;
  paragraphs.forEach((p, index) => {
    const place = (placement: Placement) => placements.push(placement);
    if (p.lines.length === 0) {
      if (blankSeparated) speechEnd = -1;
      return place(leftAt(SYNTHETIC.left));
    }
    if (blankSeparated && spaced[index]) speechEnd = -1;
    if (p.style) {
      speechEnd = -1;
      return place(STYLE_PLACEMENT[p.style]);
    }
    const cue = looksLikeCue(paragraphs, index, blankSeparated, spaced);
    if (index <= speechEnd && p.indent === 0) {
      const first = p.lines[0];
      if (isSceneHeadingStart(first) || looksLikeTransition(p)) speechEnd = -1;
      else if (!cue) {
        const parenthetical = first.startsWith("(") && first.endsWith(")");
        if (!blankSeparated) speechEnd = parenthetical ? index + 1 : -1;
        return place(leftAt(parenthetical ? SYNTHETIC.parenthetical : SYNTHETIC.dialogue));
      }
    }
    if (looksLikeTransition(p)) {
      speechEnd = -1;
      return place(RIGHT);
    }
    if (cue && (!meaningful || p.align === "center" || p.indent === 0)) {
      speechEnd = blankSeparated ? Number.POSITIVE_INFINITY : index + 1;
      return place(leftAt(SYNTHETIC.character));
    }
    speechEnd = -1;
    if (p.align === "center") return place(CENTRED);
    if (p.align === "right") return place(RIGHT);
    return place(leftAt(meaningful ? SYNTHETIC.left + p.indent : SYNTHETIC.left));
  });
  return placements;
}

/** No line is wrapped narrower than this many characters. */
export const NARROWEST_WRAP = 10;

/** How many characters the lines of a paragraph placed here are wrapped to. */
export function wrapWidth(placement: Placement): number {
  return Math.max(NARROWEST_WRAP, placement.kind === "left" ? Math.floor((SYNTHETIC.rightEdge - placement.x) / SYNTHETIC.charWidth) : CENTRED_WRAP);
}

// Every placement `placeParagraphs` gives, but for its own indentation (the text column moved right by
// the paragraph's indent), is one of the styles' placements.
const NARROWEST_STYLE_WRAP = Math.min(...Object.values(STYLE_PLACEMENT).map(wrapWidth));

/**
 * The narrowest width a paragraph of this indent can be wrapped to, wherever `placeParagraphs` puts it:
 * known from the paragraph alone, before the document's other paragraphs are read.
 */
export function narrowestWrapWidth(indent: number): number {
  return Math.min(NARROWEST_STYLE_WRAP, wrapWidth({ kind: "left", x: SYNTHETIC.left + indent }));
}

/** Words never cut; a word longer than the width stands on a line of its own. */
export function wrapWords(line: string, width: number): string[] {
  // A line that fits is itself (normalised lines hold single spaces and none at either end).
  if (line.length <= width && line !== "" && line.charCodeAt(0) !== 0x20) return [line];
  const out: string[] = [];
  let current = "";
  for (const word of line.split(" ")) {
    if (current === "") current = word;
    else if (current.length + 1 + word.length <= width) current += ` ${word}`;
    else {
      out.push(current);
      current = word;
    }
  }
  if (current !== "") out.push(current);
  return out;
}

/** Where one line of a paragraph stands on its synthetic page. */
export interface SyntheticLine {
  text: string;
  x: number;
  y: number;
  width: number;
}

/**
 * Lays the paragraphs out line by line without keeping them: `line` is called for every printed line
 * in order, `endPage` after the last line of each page that holds any.
 */
export function walkSyntheticLayout(
  paragraphs: readonly NormalisedParagraph[],
  placements: readonly Placement[],
  line: (placed: SyntheticLine) => void,
  endPage: () => void,
): void {
  const S = SYNTHETIC;
  let onPage = 0;
  let y: number = S.firstBaseline;
  const pageEnds = () => {
    if (onPage > 0) endPage();
    onPage = 0;
    y = S.firstBaseline;
  };
  paragraphs.forEach((p, index) => {
    const placement = placements[index];
    if (p.pageBreakBefore && onPage > 0) pageEnds();
    if (p.lines.length === 0) {
      if (p.pageBreakAfter && onPage > 0) pageEnds();
      return;
    }
    if (onPage > 0) {
      // y is already one line below the last baseline; the gap adds the blank line.
      const gapped = y - (PARAGRAPH_GAP - S.lineHeight);
      const atCharacter = placement.kind === "left" && placement.x === S.character;
      if (atCharacter && gapped - S.lowestBaseline < 2 * S.lineHeight) pageEnds();
      else y = gapped;
    }
    const width = wrapWidth(placement);
    for (const text of p.lines) {
      for (const wrapped of wrapWords(text, width)) {
        if (y < S.lowestBaseline) pageEnds();
        const runWidth = wrapped.length * S.charWidth;
        const x =
          placement.kind === "left" ? placement.x : placement.kind === "centred" ? (S.pageWidth - runWidth) / 2 : S.rightEdge - runWidth;
        line({ text: wrapped, x, y, width: runWidth });
        onPage += 1;
        y -= S.lineHeight;
      }
    }
    if (p.pageBreakAfter) pageEnds();
  });
  pageEnds();
}

export function layoutSyntheticPages(paragraphs: readonly NormalisedParagraph[], placements: readonly Placement[]): PdfPage[] {
  const S = SYNTHETIC;
  const pages: PdfPage[] = [];
  let runs: PdfTextRun[] = [];
  walkSyntheticLayout(
    paragraphs,
    placements,
    ({ text, x, y, width }) => runs.push({ x, y, width, text, fontName: "docx" }),
    () => {
      pages.push({ number: pages.length + 1, width: S.pageWidth, height: S.pageHeight, runs });
      runs = [];
    },
  );
  return pages;
}
