/**
 * The lines of a script that a note can belong to: every heading, action paragraph, transition and note,
 * and every speech without its cue and parentheticals, each with the offset of the source line where
 * its text begins.
 */
import { parseScreenplay, type ScriptToken } from "../textModel";
import { normaliseAnchorText } from "./anchorText";

export interface AnchorableLine {
  sceneNo: number;
  lineNo: number;
  text: string;
  /** Offset of the start of the source line where the text begins; absent when it cannot be found. */
  charOffset?: number;
}

const SKIPPED_TYPES = new Set([
  "dialogue_begin",
  "dialogue_end",
  "dual_dialogue_begin",
  "dual_dialogue_end",
  "character",
  "parenthetical",
]);
const LINE_RAISING_TYPES = new Set(["action", "transition", "note", "character"]);

/** A trailing scene number ("#12A#"), which the tokenizer takes off a heading's text but the line keeps. */
const SCENE_NUMBER = /[^\S\n]*#[\w.-]+#[^\S\n]*$/gm;

export function anchorableLines(document: string): AnchorableLine[] {
  const grouped = groupTokens(parseScreenplay(document).tokens);
  locateLines(document, grouped);
  return grouped.map((group) => group.line);
}

interface GroupedLine {
  line: AnchorableLine;
  /** The source line the parse found its first token on, when it did. */
  hint?: number;
}

/** Numbers the tokens by this rule's own count (a speech is one line), not the parse's token numbering. */
function groupTokens(tokens: readonly ScriptToken[]): GroupedLine[] {
  const lines: GroupedLine[] = [];
  let scene = 0;
  let line = 0;
  for (const token of tokens) {
    if (token.type === "scene_heading") {
      scene++;
      line = 1;
    } else if (LINE_RAISING_TYPES.has(token.type)) {
      line++;
    }
    if (scene <= 0 || line < 1 || SKIPPED_TYPES.has(token.type)) continue;
    const text = (token.text ?? "").trim();
    if (text === "") continue;
    const last = lines[lines.length - 1]?.line;
    if (last && last.sceneNo === scene && last.lineNo === line) last.text += " " + text;
    else lines.push({ line: { sceneNo: scene, lineNo: line, text }, hint: token.source_line });
  }
  return lines;
}

/** A source line as it reads without its markup and scene number; "" for a line that adds nothing. */
function sourceLineText(raw: string): string {
  let text = raw.trim();
  text = text.replace(/^[@!.~]\s*/, "");
  text = text.replace(/^>\s*/, "").replace(/\s*<$/, "");
  if (text.startsWith("[[") && text.endsWith("]]")) text = text.slice(2, -2).trim();
  if (/^\(.*\)$/.test(text)) return "";
  if (text.endsWith("#")) text = text.replace(SCENE_NUMBER, "");
  return text;
}

/**
 * Finds where each line's text begins: from the line after the previous match, source lines are joined
 * (skipping those that add nothing) while they spell the start of the normalised text. The search walks
 * forward only: a line is looked for before the source line where the parse found the next one, and the
 * search after a line that is not found goes on from where the parse found that line.
 */
function locateLines(document: string, lines: readonly GroupedLine[]): void {
  const source = document.split("\n");
  const starts: number[] = [];
  let offset = 0;
  for (const line of source) {
    starts.push(offset);
    offset += line.length + 1;
  }
  const normalised = source.map((line) => normaliseAnchorText(sourceLineText(line)));
  // Source lines the parse found later lines on, from each line's index on (increasing, as the parse
  // locates tokens walking forward).
  const nextHint: number[] = new Array(lines.length + 1);
  nextHint[lines.length] = source.length;
  for (let k = lines.length - 1; k >= 0; k--) nextHint[k] = lines[k].hint ?? nextHint[k + 1];
  let searchFrom = 0;
  for (let k = 0; k < lines.length; k++) {
    const line = lines[k].line;
    const target = normaliseAnchorText(line.text.includes("#") ? line.text.replace(SCENE_NUMBER, "") : line.text);
    let limit = nextHint[k + 1];
    if (limit <= searchFrom) limit = source.length;
    const found = target === "" ? null : findJoined(normalised, target, searchFrom, limit);
    if (found) {
      line.charOffset = starts[found.first];
      searchFrom = found.last + 1;
    } else {
      // The lines after this one come after the line the parse found it on.
      const hint = lines[k].hint;
      if (hint !== undefined && hint > searchFrom) searchFrom = hint;
    }
  }
}

/**
 * The first start in [from, limit) whose source lines, joined with one blank (lines that add nothing
 * skipped), equal the target; each candidate is given up at the first line that does not continue it.
 */
function findJoined(
  normalised: readonly string[],
  target: string,
  from: number,
  limit: number,
): { first: number; last: number } | null {
  for (let start = from; start < limit; start++) {
    if (normalised[start] === "") continue;
    let at = 0;
    for (let i = start; i < normalised.length; i++) {
      const piece = normalised[i];
      if (piece === "") continue;
      if (at > 0) {
        if (target.charCodeAt(at) !== 32) break;
        at++;
      }
      if (!target.startsWith(piece, at)) break;
      at += piece.length;
      if (at === target.length) return { first: start, last: i };
    }
  }
  return null;
}
