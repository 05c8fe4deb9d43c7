// How each stage after the editor reads every line of a script (the print tokens, the page as the read
// view and the PDF lay it out, the scene list, the page map and the Final Draft file), and where any of
// them reads a line differently from the editor's element kinds.
import { fountainToFinalDraft } from "../../formats/finalDraftWriter";
import { classifyDocument, noteSpans, parseScreenplay, splitLines, withoutNoteSpans, type LineKind } from "../../screenplay";
import { ELEMENT_COLUMNS } from "../geometry";
import { pageMapOfLayout } from "../pageMap";
import { layoutOfTokens } from "../sharedLayout";

/** What a line prints as; the editor's heading and action share the margin, as dialogue and lyrics do. */
type Printed = "heading" | "action" | "character" | "parenthetical" | "dialogue" | "lyrics" | "transition";

const PRINTS_AS: Partial<Record<LineKind, Printed>> = {
  "scene-heading": "heading",
  action: "action",
  character: "character",
  parenthetical: "parenthetical",
  dialogue: "dialogue",
  lyrics: "lyrics",
  transition: "transition",
};

const TOKEN_PRINTS_AS: Record<string, Printed> = {
  scene_heading: "heading",
  action: "action",
  character: "character",
  parenthetical: "parenthetical",
  dialogue: "dialogue",
  lyrics: "lyrics",
  transition: "transition",
  // Centred text is action set in the middle of the line.
  centered: "action",
};

/** The kinds that may stand in the column of a printed run (the columns of a dual pair overlap the others). */
function columnOf(x: number): Printed[] {
  const near = (a: number) => Math.abs(x - a) < 0.5;
  const { dual } = ELEMENT_COLUMNS;
  const kinds: Printed[] = [];
  if (near(ELEMENT_COLUMNS.action.x)) kinds.push("heading", "action");
  if ([ELEMENT_COLUMNS.character.x, dual.left.character.x, dual.right.character.x].some(near)) kinds.push("character");
  if ([ELEMENT_COLUMNS.parenthetical.x, dual.left.parenthetical.x, dual.right.parenthetical.x].some(near)) kinds.push("parenthetical");
  if ([ELEMENT_COLUMNS.dialogue.x, dual.left.dialogue.x, dual.right.dialogue.x].some(near)) kinds.push("dialogue", "lyrics");
  // A transition ends at the right margin, so it begins wherever its length puts it.
  return kinds.length > 0 ? kinds : ["transition"];
}

const FINAL_DRAFT_TYPE: Record<Printed, string> = {
  heading: "Scene Heading",
  action: "Action",
  character: "Character",
  parenthetical: "Parenthetical",
  dialogue: "Dialogue",
  lyrics: "Dialogue",
  transition: "Transition",
};

/** The Final Draft file's script paragraphs, [type, text], in order (those inside a dual pair included). */
export function finalDraftParagraphs(xml: string): Array<[string, string]> {
  const content = /<Content>([\s\S]*?)<\/Content>/.exec(xml)?.[1] ?? "";
  return [...content.matchAll(/<Paragraph Type="([^"]*)"[^>]*>(.*?)<\/Paragraph>/gs)].map((m) => [
    m[1],
    [...m[2].matchAll(/<Text[^>]*>(.*?)<\/Text>/gs)].map((t) => t[1]).join(""),
  ]);
}

export interface StageReadings {
  editor: LineKind[];
  /** The text of every run of the laid-out pages, in order. */
  printedText: string[];
  finalDraft: Array<[string, string]>;
  /** Each place where a stage reads a line otherwise than the editor. */
  problems: string[];
}

export function stageReadings(text: string): StageReadings {
  const lines = splitLines(text);
  const editor = classifyDocument(lines);
  const parsed = parseScreenplay(text);
  const layout = layoutOfTokens(parsed.tokens);
  const pageMap = pageMapOfLayout(layout);
  // The script's own runs (a page's number and the "(MORE)" of a speech cut by a page break aside).
  const items = layout.pages.filter((p) => p.kind === "body").flatMap((p) => p.items.filter((item) => item.kind === "body"));
  const finalDraft = finalDraftParagraphs(fountainToFinalDraft(text).xml);
  const problems: string[] = [];

  // The print token that covers each line (a token of several lines covers the lines below its first).
  const tokenAt: Array<Printed | undefined> = new Array(lines.length);
  const centred = new Uint8Array(lines.length);
  for (const token of parsed.tokens) {
    const as = TOKEN_PRINTS_AS[token.type];
    if (!as || token.source_line === undefined) continue;
    const count = (token.text ?? "").split("\n").length;
    for (let k = 0; k < count && token.source_line + k < lines.length; k++) {
      tokenAt[token.source_line + k] ??= as;
      if (token.type === "centered") centred[token.source_line + k] = 1;
    }
  }

  // The print joins what stands around a note over several lines, at the note's first line: the lines
  // such a note touches print where the note began, or not at all.
  const inLongNote = new Uint8Array(lines.length);
  const lineStarts: number[] = [];
  let offset = 0;
  for (const line of lines) {
    lineStarts.push(offset);
    offset += line.length + 1;
  }
  const lineOf = (at: number) => {
    let lo = 0;
    let hi = lineStarts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (lineStarts[mid] <= at) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  for (const [start, end] of noteSpans(lines.join("\n"))) {
    const first = lineOf(start);
    const last = lineOf(end - 1);
    if (last > first) inLongNote.fill(1, first, last + 1);
  }

  // A title page is read only by the tokenizer: its lines, up to the first element's, are no element.
  let titleEnd = 0;
  if (parsed.tokens[0]?.is_title) titleEnd = parsed.tokens.find((t) => !t.is_title && t.source_line !== undefined)?.source_line ?? lines.length;

  const expectedTypes: string[] = [];
  let inSpeech = false;
  editor.forEach((kind, line) => {
    if (line < titleEnd) return;
    const as = PRINTS_AS[kind];
    // A speech cut by a page break repeats its cue at the top of the next page, at the line it goes on with.
    const runs = items.filter((item) => item.line === line && !(kind !== "character" && item.text.endsWith("(CONT'D)")));
    if (!as) {
      inSpeech = false;
      if (runs.length > 0 && !inLongNote[line]) problems.push(`line ${line} (${kind}) prints ${JSON.stringify(runs.map((r) => r.text))}`);
      return;
    }
    inSpeech = kind === "character" || kind === "parenthetical" || (inSpeech && (kind === "dialogue" || kind === "lyrics"));
    // A line of nothing but notes, or a sung line with nothing to sing ("~" alone), prints nothing.
    if (lines[line].trim() === "" || /^~?$/.test(withoutNoteSpans(lines[line]).trim())) return;
    // Sung lines outside a speech are written to the file as action.
    expectedTypes.push(as === "lyrics" && !inSpeech ? "Action" : FINAL_DRAFT_TYPE[as]);
    if (tokenAt[line] !== as) problems.push(`line ${line} (${kind}) is a ${tokenAt[line] ?? "missing"} token`);
    if (inLongNote[line]) return;
    const columns = runs.map((run) => (centred[line] ? [as] : columnOf(run.x)));
    if (runs.length === 0 || columns.some((c) => !c.includes(as))) {
      problems.push(`line ${line} (${kind}) printed ${JSON.stringify(runs.map((r) => [r.text, r.x]))}`);
    }
    if (pageMap.linePages[line] === undefined) problems.push(`line ${line} (${kind}) has no page`);
  });

  const headings = editor.flatMap((kind, line) => (kind === "scene-heading" ? [line + 1] : []));
  const scenes = parsed.scenes.map((scene) => scene.lineNumber);
  if (JSON.stringify(scenes) !== JSON.stringify(headings)) problems.push(`scene list ${JSON.stringify(scenes)}, headings ${JSON.stringify(headings)}`);
  if (pageMap.scenePages.size !== headings.length) problems.push(`page map places ${pageMap.scenePages.size} scenes`);

  // The file's paragraphs follow the editor's elements (a run of lines of one kind may be one paragraph).
  const collapse = (types: string[]) => types.filter((type, i) => type !== types[i - 1]);
  // (A page break at the end is written as an empty paragraph that starts a page.)
  const written = collapse(finalDraft.filter(([, text]) => text !== "").map(([type]) => type));
  if (JSON.stringify(written) !== JSON.stringify(collapse(expectedTypes))) {
    problems.push(`Final Draft ${JSON.stringify(written)}, editor ${JSON.stringify(collapse(expectedTypes))}`);
  }
  return { editor, printedText: items.map((item) => item.text), finalDraft, problems };
}
