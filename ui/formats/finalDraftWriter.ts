// Fountain text written as a Final Draft (.fdx) document.
import { linesWithoutNotes } from "../layout/cleanText";
import { cueTextOf } from "../layout/dialogueLayout";
import { printedTransition, printsOnPage } from "../layout/layoutScreenplay";
import {
  buildScriptStructure,
  parseScreenplay,
  withoutNoteSpans,
  type DialogueUnit,
  type ScriptStructure,
  type ScriptToken,
} from "../screenplay";
import { emphasisLines, type EmphasisRun } from "./emphasis";
import { escapeXml } from "./xmlText";

export const FDX_SIMPLIFIED_WARNING =
  "The script could not be fully parsed, so the Final Draft file uses simplified formatting.";

export interface FinalDraftExport {
  xml: string;
  warning: string | null;
}

/**
 * One paragraph of the file: its printed lines as styled runs. The file holds what the page holds: each
 * paragraph is read from the text the layout prints for its element (notes out, a line that held only
 * notes or a cut gone, the element's forcing mark never there), the emphasis kept as styles.
 */
interface Paragraph {
  type: string;
  lines: EmphasisRun[][];
  number?: string;
  center?: boolean;
  italic?: boolean;
}

function runStyle(run: EmphasisRun, forceItalic: boolean): string {
  const styles = [run.bold && "Bold", (run.italic || forceItalic) && "Italic", run.underline && "Underline"];
  return styles.filter(Boolean).join("+");
}

const plainRun = (text: string): EmphasisRun => ({ text, bold: false, italic: false, underline: false });

/** The lines an element's text prints as, with their emphasis, upper-cased where the page prints capitals. */
function printedLines(text: string, upper = false): EmphasisRun[][] {
  const kept = linesWithoutNotes(text).map((l) => l.text);
  const lines = emphasisLines(kept.join("\n"));
  // The blank that set a note apart from the text goes with the note.
  const first = lines[0];
  const last = lines[lines.length - 1];
  if (/^\s*\[\[/.test(text) && first.length > 0) first[0] = { ...first[0], text: first[0].text.trimStart() };
  if (/\]\]\s*$/.test(text) && last.length > 0) {
    const end = last.length - 1;
    last[end] = { ...last[end], text: last[end].text.trimEnd() };
  }
  return upper ? lines.map((line) => line.map((run) => ({ ...run, text: run.text.toUpperCase() }))) : lines;
}

/** Whether the lines put nothing on the page. */
const printsNothing = (lines: readonly EmphasisRun[][]) => lines.every((line) => line.every((run) => run.text.trim() === ""));

/** Runs as `Text` elements, each with its style, the lines apart by line breaks; no text gives one empty element. */
function runsXml(lines: readonly EmphasisRun[][], forceItalic = false): string {
  const runs: EmphasisRun[] = [];
  lines.forEach((line, i) => {
    if (i > 0) {
      const last = runs[runs.length - 1];
      if (last) runs[runs.length - 1] = { ...last, text: `${last.text}\n` };
      else runs.push(plainRun("\n"));
    }
    for (const run of line) {
      if (run.text === "") continue;
      // A pair of markers spanning the lines stays one run, as it was written.
      const last = runs[runs.length - 1];
      if (last && last.bold === run.bold && last.italic === run.italic && last.underline === run.underline) {
        runs[runs.length - 1] = { ...last, text: last.text + run.text };
      } else runs.push(run);
    }
  });
  if (runs.length === 0) return "<Text></Text>";
  return runs
    .map((run) => {
      const style = runStyle(run, forceItalic);
      return `<Text${style ? ` Style="${style}"` : ""}>${escapeXml(run.text)}</Text>`;
    })
    .join("");
}

function unitParagraphs(unit: DialogueUnit): Paragraph[] {
  const out: Paragraph[] = [];
  const cue = cueTextOf(unit);
  if (cue !== null) out.push({ type: "Character", lines: [[plainRun(cue)]] });
  for (const part of unit.parts) {
    const lines = printedLines(part.text ?? "");
    if (part.type === "parenthetical") out.push({ type: "Parenthetical", lines });
    else out.push({ type: "Dialogue", lines, italic: part.type === "lyrics" });
  }
  return out;
}

function elementParagraph(token: ScriptToken): Paragraph | null {
  // Some tokenizers carry a shot's text in a field of its own.
  const text = token.text ?? (token as { shot?: string }).shot ?? "";
  switch (token.type) {
    case "scene_heading":
    case "scene":
      return { type: "Scene Heading", lines: printedLines(text, true), number: token.scene_number };
    case "transition":
      return { type: "Transition", lines: [[plainRun(printedTransition(token))]] };
    case "shot":
      return { type: "Shot", lines: printedLines(text, true) };
    case "centered":
      return { type: "Action", lines: printedLines(text), center: true };
    case "lyrics":
      return { type: "Action", lines: printedLines(text), italic: true };
    default:
      return printsOnPage(token.type) ? { type: "Action", lines: printedLines(text) } : null;
  }
}

class ParagraphWriter {
  readonly lines: string[] = [];
  private pageBreakPending = false;

  breakPage() {
    // A page break right after another one (or at the end) starts its page with an empty paragraph.
    if (this.pageBreakPending) this.addEmpty();
    this.pageBreakPending = true;
  }

  finish() {
    if (this.pageBreakPending) this.addEmpty();
  }

  /** An empty paragraph that starts the page a page break opened, where nothing else starts it. */
  private addEmpty() {
    this.lines.push(`    <Paragraph Type="Action" StartsNewPage="Yes"><Text></Text></Paragraph>`);
    this.pageBreakPending = false;
  }

  line(p: Paragraph, indent = "    "): string | null {
    // A paragraph that prints nothing (only notes, a sung line with nothing to sing) is not written.
    if (printsNothing(p.lines)) return null;
    const runs = runsXml(p.lines, p.italic);
    const attributes = [`Type="${escapeXml(p.type)}"`];
    if (p.number) attributes.push(`Number="${escapeXml(p.number)}"`);
    if (p.center) attributes.push(`Alignment="Center"`);
    if (this.pageBreakPending) {
      attributes.push(`StartsNewPage="Yes"`);
      this.pageBreakPending = false;
    }
    return `${indent}<Paragraph ${attributes.join(" ")}>${runs}</Paragraph>`;
  }

  add(p: Paragraph) {
    const line = this.line(p);
    if (line !== null) this.lines.push(line);
  }

  addDual(paragraphs: Paragraph[]) {
    const inner = paragraphs.map((p) => this.line(p, "        ")).filter((line): line is string => line !== null);
    if (inner.length === 0) return;
    this.lines.push("    <Paragraph>", "      <DualDialogue>", ...inner, "      </DualDialogue>", "    </Paragraph>");
  }
}

function titlePageLines(structure: ScriptStructure): string[] {
  const page = structure.titlePage;
  if (!page) return [];
  const centred = [page.title, page.credit, ...page.authors, page.source];
  const left = [page.revision, page.draftDate, page.notes, page.contact, page.copyright];
  const lines: string[] = [];
  const add = (value: string | null, center: boolean) => {
    if (!value) return;
    // A pair of markers may span the value's lines, as on the printed title page.
    for (const line of emphasisLines(withoutNoteSpans(value))) {
      lines.push(`      <Paragraph Type="Action"${center ? ` Alignment="Center"` : ""}>${runsXml([line])}</Paragraph>`);
    }
  };
  centred.forEach((value) => add(value, true));
  left.forEach((value) => add(value, false));
  return lines.length === 0 ? [] : ["  <TitlePage>", "    <Content>", ...lines, "    </Content>", "  </TitlePage>"];
}

export function fountainToFinalDraft(script: string): FinalDraftExport {
  const parsed = parseScreenplay(script);
  const structure = buildScriptStructure(parsed.tokens);
  const writer = new ParagraphWriter();
  for (const block of structure.blocks) {
    if (block.kind === "title_field") continue;
    if (block.kind === "dialogue") unitParagraphs(block.unit).forEach((p) => writer.add(p));
    else if (block.kind === "dual_dialogue") writer.addDual([...block.columns[0], ...block.columns[1]].flatMap(unitParagraphs));
    else if (block.token.type === "page_break") writer.breakPage();
    else {
      const p = elementParagraph(block.token);
      if (p) writer.add(p);
    }
  }
  writer.finish();
  const xml = [
    `<?xml version="1.0" encoding="UTF-8" standalone="no" ?>`,
    `<FinalDraft DocumentType="Script" Template="No" Version="5">`,
    "  <Content>",
    ...writer.lines,
    "  </Content>",
    ...titlePageLines(structure),
    "</FinalDraft>",
    "",
  ].join("\n");
  return { xml, warning: parsed.error !== null ? FDX_SIMPLIFIED_WARNING : null };
}
