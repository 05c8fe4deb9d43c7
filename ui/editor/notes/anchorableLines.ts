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

/** A candidate stops growing once it is this much longer than the text sought. */
const MAX_OVERSHOOT = 40;

export function anchorableLines(document: string): AnchorableLine[] {
  return locateLines(document, groupTokens(parseScreenplay(document).tokens));
}

/** Numbers the tokens by this rule's own count (a speech is one line), not the parse's token numbering. */
function groupTokens(tokens: readonly ScriptToken[]): AnchorableLine[] {
  const lines: AnchorableLine[] = [];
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
    const last = lines[lines.length - 1];
    if (last && last.sceneNo === scene && last.lineNo === line) last.text += " " + text;
    else lines.push({ sceneNo: scene, lineNo: line, text });
  }
  return lines;
}

/** A source line as it reads without its markup; "" for a line that adds nothing. */
function sourceLineText(raw: string): string {
  let text = raw.trim();
  text = text.replace(/^[@!.~]\s*/, "");
  text = text.replace(/^>\s*/, "").replace(/\s*<$/, "");
  if (text.startsWith("[[") && text.endsWith("]]")) text = text.slice(2, -2).trim();
  if (/^\(.*\)$/.test(text)) return "";
  return text;
}

function locateLines(document: string, lines: AnchorableLine[]): AnchorableLine[] {
  const source = document.split("\n");
  const starts: number[] = [];
  let offset = 0;
  for (const line of source) {
    starts.push(offset);
    offset += line.length + 1;
  }
  const cleaned = source.map(sourceLineText);
  let searchFrom = 0;
  for (const line of lines) {
    const target = normaliseAnchorText(line.text);
    search: for (let start = searchFrom; start < source.length; start++) {
      let candidate = "";
      let first = -1;
      for (let i = start; i < source.length; i++) {
        const text = cleaned[i];
        if (text === "") continue;
        if (first < 0) first = i;
        candidate = candidate === "" ? text : candidate + " " + text;
        const normalised = normaliseAnchorText(candidate);
        if (normalised === target) {
          line.charOffset = starts[first];
          searchFrom = i + 1;
          break search;
        }
        if (normalised.length > target.length + MAX_OVERSHOOT) break;
      }
    }
  }
  return lines;
}
