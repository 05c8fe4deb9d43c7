// Screenplay PDF pages converted back into Fountain, with a summary of what was found.
import { actionText, centeredText, cueText, escapeFountain, sceneHeadingText, transitionText, withoutNotesFormed } from "./fountainWriting";
import { buildElements } from "./pdfElements";
import { measureGeometry, OWN_GEOMETRY } from "./pdfGeometry";
import {
  PDF_IMAGE_ONLY, PDF_NO_SCREENPLAY_TEXT, PDF_NOT_A_SCREENPLAY, PdfImportError,
  type PdfElement, type PdfImportSummary, type PdfPage,
} from "./pdfImportTypes";
import { lineHeightOf, readLines, textColumnX } from "./pdfLines";
import { readTitleFields, titlePageFountain, titlePageLines } from "./pdfTitlePage";

export interface PdfConversion {
  fountain: string;
  summary: PdfImportSummary;
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many).replace("{n}", String(n));

function elementFountain(element: PdfElement): string {
  switch (element.kind) {
    case "dialogue_unit":
      return [
        element.dualRight ? `${cueText(element.cue)} ^` : cueText(element.cue),
        ...element.parts.map((p) => (p.kind === "parenthetical" ? p.text : p.kind === "lyrics" ? lyricsText(p.text) : escapeFountain(p.text))),
      ].join("\n");
    case "scene_heading":
      return sceneHeadingText(element.text);
    case "transition":
      return transitionText(element.text);
    case "centered":
      return centeredText(element.text);
    case "action":
      return actionText(element.text);
    case "lyrics":
      return lyricsText(element.text);
  }
}

/** Sung lines, each marked with "~". */
const lyricsText = (text: string) =>
  text
    .split("\n")
    .map((line) => `~${escapeFountain(line)}`)
    .join("\n");

export interface PdfConversionOptions {
  /**
   * The pages' line height when the caller laid them out itself (Word import): a short document of
   * one-line paragraphs would otherwise measure its paragraph gap as the line height.
   */
  lineHeight?: number;
}

export function pdfPagesToFountain(pages: readonly PdfPage[], options: PdfConversionOptions = {}): PdfConversion {
  const read = readLines(pages);
  if (pages.length === 0 || read.pagesWithoutText === pages.length || read.lines.length === 0) {
    throw new PdfImportError(PDF_IMAGE_ONLY, "image_only");
  }
  const live = read.lines.filter((l) => !l.isArtifact);
  const titleLines = titlePageLines(live, pages[0]);
  const script = titleLines ? live.filter((l) => l.page !== pages[0].number) : live;
  if (script.length === 0) throw new PdfImportError(PDF_NO_SCREENPLAY_TEXT, "no_screenplay_structure");

  // Our own pages say where each element stands; other pages are measured.
  const own = pages.every((page) => page.own === true);
  const measured = own ? OWN_GEOMETRY : measureGeometry(script, pages, textColumnX(read.lines));
  const geometry = options.lineHeight === undefined ? measured : { ...measured, lineHeight: options.lineHeight };
  const built = buildElements(script, pages, geometry);
  if (built.counts.scene_heading === 0 && built.counts.character === 0) {
    throw new PdfImportError(PDF_NOT_A_SCREENPLAY, "no_screenplay_structure");
  }

  const warnings: string[] = [];
  if (geometry.dialogueIndent === null) warnings.push("No dialogue column was detected, so every line was imported as action.");
  if (read.pagesWithoutText > 0) {
    warnings.push(plural(read.pagesWithoutText, "{n} page had no selectable text and was skipped.", "{n} pages had no selectable text and were skipped."));
  }
  if (built.unclassifiedLines > 0) {
    warnings.push(
      plural(
        built.unclassifiedLines,
        "{n} line did not match a known screenplay element and was imported as action.",
        "{n} lines did not match a known screenplay element and were imported as action.",
      ),
    );
  }
  if (built.sideBySideLines > 0) {
    warnings.push(
      plural(
        built.sideBySideLines,
        "{n} line with speeches side by side could not be read as dual dialogue; check it by hand.",
        "{n} lines with speeches side by side could not be read as dual dialogue; check them by hand.",
      ),
    );
  }

  const blocks: string[] = [];
  const titleBlock = titleLines ? titlePageFountain(readTitleFields(titleLines, pages[0])) : null;
  if (titleBlock) blocks.push(titleBlock);
  for (const element of built.elements) blocks.push(elementFountain(element));
  return {
    fountain: withoutNotesFormed(`${blocks.join("\n\n")}\n`),
    summary: {
      pages: pages.length,
      pagesWithoutText: read.pagesWithoutText,
      elements: built.counts,
      unclassifiedLines: built.unclassifiedLines,
      droppedArtifacts: read.droppedArtifacts + built.droppedMoreLines,
      titlePageDetected: titleLines !== null,
      warnings,
    },
  };
}

/** The page text line by line, for a PDF that is not a screenplay; null when no line survives. */
export function pdfPagesToPlainText(pages: readonly PdfPage[]): string | null {
  const lines = readLines(pages).lines.filter((l) => !l.isArtifact);
  if (lines.length === 0) return null;
  const lineHeight = lineHeightOf(lines);
  const out: string[] = [];
  lines.forEach((line, index) => {
    const previous = lines[index - 1];
    const newPage = previous !== undefined && previous.page !== line.page;
    const blankAbove = previous !== undefined && line.gapAbove !== null && Math.round(line.gapAbove / lineHeight) - 1 >= 1;
    if (newPage || blankAbove) out.push("");
    out.push(line.text);
  });
  return `${out.join("\n")}\n`;
}

/** "Imported 3 pages: 2 scenes, 5 character cues, 12 lines of dialogue." and the warnings. */
export function formatPdfImportSummary(summary: PdfImportSummary): string {
  const { pages, elements } = summary;
  const sentence =
    `Imported ${pages} ${pages === 1 ? "page" : "pages"}: ` +
    `${elements.scene_heading} ${elements.scene_heading === 1 ? "scene" : "scenes"}, ` +
    `${elements.character} ${elements.character === 1 ? "character cue" : "character cues"}, ` +
    `${elements.dialogue === 1 ? "1 line of dialogue" : `${elements.dialogue} lines of dialogue`}.`;
  return [sentence, ...summary.warnings].join(" ");
}
