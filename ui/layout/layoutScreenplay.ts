import { buildSpeech, placeSpeech, speechLookAhead, type Speech } from "./dialogueLayout";
import { cleanLines, eachCleanLine } from "./cleanText";
import {
  centredX,
  DUAL_HALF_RIGHT_EDGES,
  ELEMENT_COLUMNS,
  PAGE_GEOMETRY,
  rightAlignedX,
  SINGLE_SPEECH_COLUMNS,
  type SpeechColumns,
} from "./geometry";
import type { DialogueUnit, ScriptBlock, ScriptStructure, ScriptToken } from "./model";
import { Paginator, type LineRun } from "./paginator";
import { blockParts, createPartResolver, type PartResolver } from "./parts";
import { layoutTitlePage } from "./titlePageLayout";
import type { LayoutOptions, LayoutStyle, ScreenplayLayout } from "./types";
import { fitsAsWritten, wrapText } from "./wrapText";
import { paragraphRightToLeft } from "./bidiClasses";

const DROPPED_ELEMENTS = new Set([
  "note",
  "synopsis",
  "section",
  "boneyard",
  "spaces",
  "dialogue_begin",
  "dialogue_end",
  "dual_dialogue_end",
]);

/** Whether an element of this kind takes a place on the page (notes, sections and synopses do not). */
export const printsOnPage = (type: string) => !DROPPED_ELEMENTS.has(type);

const DUAL_COLUMNS: [SpeechColumns, SpeechColumns] = [ELEMENT_COLUMNS.dual.left, ELEMENT_COLUMNS.dual.right];

function isHeading(block: ScriptBlock | undefined): boolean {
  return block?.kind === "element" && (block.token.type === "scene_heading" || block.token.type === "scene");
}

function isPageBreak(block: ScriptBlock | undefined): boolean {
  return block?.kind === "element" && block.token.type === "page_break";
}

function elementText(token: ScriptToken): string {
  // Some tokenizers carry a shot's text in a field of its own.
  return token.text ?? token.transition ?? (token as { shot?: string }).shot ?? "";
}

/** A transition as it prints: on one line, in capitals, without notes or emphasis markers. */
export function printedTransition(token: ScriptToken): string {
  return cleanLines(token.transition ?? token.text ?? "")
    .map((l) => l.text)
    .join(" ")
    .replace(/^\s*>\s*/, "")
    .trim()
    .toUpperCase();
}

/**
 * Wrapped lines of an element, each with the source line it came from, handed on one by one in the same
 * run object, which `each` reads at once and does not keep (a paragraph may have a million lines: one
 * object and closure for each would be garbage the page holds until it collects). A caller placing many
 * elements passes its own `run` to fill, so a script of many short paragraphs makes no object for each.
 */
function eachElementRun(
  token: ScriptToken,
  width: number,
  x: number | ((t: string) => number),
  style: LayoutStyle,
  parts: string[],
  upper: boolean,
  each: (run: LineRun) => void,
  run: LineRun = { text: "", x: 0, style, kind: "body", line: undefined, parts },
): void {
  run.style = style;
  run.kind = "body";
  run.parts = parts;
  const first = token.source_line;
  const text = elementText(token);
  // A paragraph of one plain line (the most common) is placed without the closures of the line walk:
  // a script of many short paragraphs would make them for every one.
  if (!text.includes("\n") && !text.includes("[[") && !/[*_\\]/.test(text)) {
    placeLine(run, text, first, width, x, upper, each);
    return;
  }
  eachCleanLine(text, (clean, offset) => placeLine(run, clean, first === undefined ? undefined : first + offset, width, x, upper, each));
}

function placeLine(
  run: LineRun,
  clean: string,
  line: number | undefined,
  width: number,
  x: number | ((t: string) => number),
  upper: boolean,
  each: (run: LineRun) => void,
): void {
  const text = upper ? clean.toUpperCase() : clean;
  // Every line of the paragraph keeps the direction its first strong letter gives it.
  run.rtl = paragraphRightToLeft(text) || undefined;
  if (fitsAsWritten(text, width)) placeRun(run, text, line, x, each);
  else for (const wrapped of wrapText(text, width)) placeRun(run, wrapped, line, x, each);
  run.rtl = undefined;
}

function placeRun(run: LineRun, text: string, line: number | undefined, x: number | ((t: string) => number), each: (run: LineRun) => void): void {
  run.text = text;
  run.x = typeof x === "number" ? x : x(text);
  run.line = line;
  each(run);
}

function elementRuns(token: ScriptToken, width: number, x: number | ((t: string) => number), style: LayoutStyle, parts: string[], upper: boolean): LineRun[] {
  const runs: LineRun[] = [];
  eachElementRun(token, width, x, style, parts, upper, (run) => runs.push({ ...run }));
  return runs;
}

type DualRow = LineRun | null;

function dualColumnRows(units: DialogueUnit[], columns: SpeechColumns, rightEdge: number, resolver: PartResolver): DualRow[] {
  const rows: DualRow[] = [];
  units.forEach((unit, i) => {
    if (i > 0) rows.push(null);
    const speech = buildSpeech(unit, columns, resolver.ofUnit(unit), rightEdge);
    for (const text of speech.cue ?? []) {
      rows.push({ text, x: columns.character.x, style: "regular", kind: "body", line: speech.cueLine, parts: speech.parts });
    }
    for (const l of speech.lines) rows.push(l.run);
  });
  return rows;
}

interface DualRows {
  left: DualRow[];
  right: DualRow[];
  count: number;
}

/**
 * Lays out a script's structure on screenplay pages: an optional title page, then numbered body pages
 * with headings kept with what follows and long speeches split with "(MORE)" and a continued cue.
 */
export function layoutScreenplay(structure: ScriptStructure, options: LayoutOptions = {}): ScreenplayLayout {
  const includeTitlePage = options.includeTitlePage ?? true;
  const p = new Paginator(options.linesPerPage ?? PAGE_GEOMETRY.linesPerPage);
  const scenePages = layoutBody(structure, p, options);
  const pages = [];
  if (includeTitlePage && structure.titlePage) pages.push(layoutTitlePage(structure.titlePage));
  for (const page of p.pages) pages.push(page);
  return { pages, pageCount: p.pageCount, scenePages };
}

/**
 * Places the body of the script through `p` (whose lines per page are the layout's), page by page as
 * the printed pages have it; answers the body page of each scene.
 */
export function layoutBody(structure: ScriptStructure, p: Paginator, options: LayoutOptions = {}): Map<number, number> {
  const linesPerPage = p.linesPerPage;
  const sceneNumbers = options.sceneNumbers ?? false;

  const blocks = structure.blocks.filter(
    (b) => b.kind !== "title_field" && !(b.kind === "element" && !printsOnPage(b.token.type)),
  );
  const resolver = createPartResolver(structure.blocks);
  const emit = (run: LineRun) => p.emit(run);
  const scratch: LineRun = { text: "", x: 0, style: "regular", kind: "body", line: undefined, parts: [] };
  const scenePages = new Map<number, number>();

  // Speeches and dual rows are built once: the look-ahead of a heading needs the next block's size.
  const speeches = new Map<ScriptBlock, Speech>();
  const duals = new Map<ScriptBlock, DualRows>();
  const speechOf = (b: ScriptBlock & { kind: "dialogue" }) => {
    let s = speeches.get(b);
    if (!s) speeches.set(b, (s = buildSpeech(b.unit, SINGLE_SPEECH_COLUMNS, resolver.ofUnit(b.unit))));
    return s;
  };
  const dualOf = (b: ScriptBlock & { kind: "dual_dialogue" }) => {
    let d = duals.get(b);
    if (!d) {
      const left = dualColumnRows(b.columns[0], DUAL_COLUMNS[0], DUAL_HALF_RIGHT_EDGES[0], resolver);
      const right = dualColumnRows(b.columns[1], DUAL_COLUMNS[1], DUAL_HALF_RIGHT_EDGES[1], resolver);
      duals.set(b, (d = { left, right, count: Math.max(left.length, right.length) }));
    }
    return d;
  };
  const lookAhead = (next: ScriptBlock | undefined): number => {
    if (!next || isPageBreak(next)) return 0;
    if (next.kind === "dialogue") return speechLookAhead(speechOf(next));
    if (next.kind === "dual_dialogue") return dualOf(next).count;
    return 1;
  };

  let pendingBreak = false;
  blocks.forEach((block, index) => {
    if (isPageBreak(block)) {
      pendingBreak = true;
      return;
    }
    if (pendingBreak) {
      if (!p.atTopOfPage) p.newPage();
      pendingBreak = false;
    } else if (!p.atTopOfPage) {
      const spacing = isHeading(block) ? 2 : 1;
      if (p.remaining <= spacing) p.newPage();
      else p.skip(spacing);
    }

    if (block.kind === "dialogue") {
      placeSpeech(p, speechOf(block));
      return;
    }
    if (block.kind === "dual_dialogue") {
      placeDual(p, dualOf(block));
      return;
    }
    if (block.kind !== "element") return;
    const token = block.token;
    const parts = blockParts(block, resolver);
    switch (token.type) {
      case "scene_heading":
      case "scene": {
        const runs = elementRuns(token, ELEMENT_COLUMNS.sceneHeading.width, ELEMENT_COLUMNS.sceneHeading.x, "regular", parts, true);
        const ahead = lookAhead(blocks[index + 1]);
        const needed = Math.min(runs.length + (ahead > 0 ? 1 + ahead : 0), linesPerPage);
        if (p.remaining < needed) p.newPage();
        runs.forEach((run, i) => {
          p.emit(run);
          if (i !== 0) return;
          if (typeof token.scene_no === "number") scenePages.set(token.scene_no, p.pageCount);
          if (sceneNumbers && token.scene_number) {
            const text = token.scene_number;
            p.annotateLastLine({ text, x: ELEMENT_COLUMNS.sceneNumberLeft.x, style: "regular", kind: "scene_number" });
            p.annotateLastLine({ text, x: ELEMENT_COLUMNS.sceneNumberRight.x, style: "regular", kind: "scene_number" });
          }
        });
        return;
      }
      case "transition": {
        const text = printedTransition(token);
        // Wrapped in the action's columns, every row ending at the right edge.
        for (const row of wrapText(text, ELEMENT_COLUMNS.action.width)) {
          p.emit({ text: row, x: rightAlignedX(row), style: "regular", kind: "body", line: token.source_line, parts });
        }
        return;
      }
      case "centered":
        eachElementRun(token, ELEMENT_COLUMNS.centered.width, centredX, "regular", [], false, emit, scratch);
        return;
      case "lyrics":
        eachElementRun(token, ELEMENT_COLUMNS.lyrics.width, ELEMENT_COLUMNS.lyrics.x, "italic", [], false, emit, scratch);
        return;
      case "shot":
        eachElementRun(token, ELEMENT_COLUMNS.action.width, ELEMENT_COLUMNS.action.x, "regular", parts, true, emit, scratch);
        return;
      default:
        eachElementRun(token, ELEMENT_COLUMNS.action.width, ELEMENT_COLUMNS.action.x, "regular", parts, false, emit, scratch);
    }
  });

  return scenePages;
}

function placeDual(p: Paginator, rows: DualRows): void {
  if (rows.count === 0) return;
  if (p.remaining < rows.count && !p.atTopOfPage) p.newPage();
  for (let i = 0; i < rows.count; i++) {
    const entries = [rows.left[i], rows.right[i]].filter((r): r is LineRun => !!r && r.text !== "");
    if (entries.length === 0) {
      p.skip(1);
      continue;
    }
    p.emit(entries[0]);
    if (entries[1]) p.annotateLastLine(entries[1]);
  }
}
