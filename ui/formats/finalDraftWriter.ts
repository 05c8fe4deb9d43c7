// Fountain text written as a Final Draft (.fdx) document.
import {
  buildScriptStructure,
  parseScreenplay,
  withoutNoteSpans,
  type DialogueUnit,
  type ScriptStructure,
  type ScriptToken,
} from "../screenplay";
import { emphasisLines, parseEmphasis, type EmphasisRun } from "./emphasis";
import { escapeXml } from "./xmlText";

export const FDX_SIMPLIFIED_WARNING =
  "The script could not be fully parsed, so the Final Draft file uses simplified formatting.";

export interface FinalDraftExport {
  xml: string;
  warning: string | null;
}

interface Paragraph {
  type: string;
  text: string;
  number?: string;
  center?: boolean;
  italic?: boolean;
}

function runStyle(run: EmphasisRun, forceItalic: boolean): string {
  const styles = [run.bold && "Bold", (run.italic || forceItalic) && "Italic", run.underline && "Underline"];
  return styles.filter(Boolean).join("+");
}

/** Inline notes do not reach the file (read as every other stage reads them); emphasis becomes styled runs. */
function textRuns(text: string, forceItalic = false): string {
  const runs = parseEmphasis(withoutNoteSpans(text));
  // The blank that set a note apart from the text goes with the note.
  if (/^\s*\[\[/.test(text) && runs.length > 0) runs[0].text = runs[0].text.trimStart();
  if (/\]\]\s*$/.test(text) && runs.length > 0) runs[runs.length - 1].text = runs[runs.length - 1].text.trimEnd();
  return runsXml(runs, forceItalic);
}

/** Runs as `Text` elements, each with its style; no runs (or only empty ones) give one empty element. */
function runsXml(runs: readonly EmphasisRun[], forceItalic = false): string {
  const kept = runs.filter((run) => run.text !== "");
  if (kept.length === 0) return "<Text></Text>";
  return kept
    .map((run) => {
      const style = runStyle(run, forceItalic);
      return `<Text${style ? ` Style="${style}"` : ""}>${escapeXml(run.text)}</Text>`;
    })
    .join("");
}

const withoutLyricMarks = (text: string) =>
  text
    .split("\n")
    .map((line) => line.replace(/^~ ?/, ""))
    .join("\n");

function unitParagraphs(unit: DialogueUnit): Paragraph[] {
  const out: Paragraph[] = [];
  if (unit.character) {
    const name = unit.characterName.toUpperCase();
    out.push({ type: "Character", text: unit.extension ? `${name} ${unit.extension}` : name });
  }
  for (const part of unit.parts) {
    if (part.type === "parenthetical") out.push({ type: "Parenthetical", text: part.text ?? "" });
    else if (part.type === "lyrics") out.push({ type: "Dialogue", text: withoutLyricMarks(part.text ?? ""), italic: true });
    else out.push({ type: "Dialogue", text: part.text ?? "" });
  }
  return out;
}

function elementParagraph(token: ScriptToken): Paragraph | null {
  const text = token.text ?? "";
  switch (token.type) {
    case "scene_heading":
    case "scene":
      return { type: "Scene Heading", text: text.replace(/^\./, "").toUpperCase(), number: token.scene_number };
    case "transition":
      return { type: "Transition", text: (token.transition ?? text).replace(/^>\s*/, "").toUpperCase() };
    case "shot":
      return { type: "Shot", text: ((token as { shot?: string }).shot ?? text).toUpperCase() };
    case "centered":
      return { type: "Action", text: text.replace(/^>\s*/, "").replace(/\s*<$/, ""), center: true };
    case "lyrics":
      return { type: "Action", text: text.replace(/~/g, ""), italic: true };
    case "action":
      return { type: "Action", text: text.replace(/^!/, "") };
    default:
      return null;
  }
}

class ParagraphWriter {
  readonly lines: string[] = [];
  private pageBreakPending = false;

  breakPage() {
    // A page break right after another one (or at the end) starts its page with an empty paragraph.
    if (this.pageBreakPending) this.add({ type: "Action", text: "" });
    this.pageBreakPending = true;
  }

  finish() {
    if (this.pageBreakPending) this.add({ type: "Action", text: "" });
  }

  line(p: Paragraph, indent = "    "): string | null {
    const runs = textRuns(p.text, p.italic);
    // A paragraph that held only notes is not written at all.
    if (runs === "<Text></Text>" && p.text.trim() !== "") return null;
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
      lines.push(`      <Paragraph Type="Action"${center ? ` Alignment="Center"` : ""}>${runsXml(line)}</Paragraph>`);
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
