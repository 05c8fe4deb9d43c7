import { cleanLines } from "./cleanText";
import { columnCount } from "./columns";
import { cueWidth, ELEMENT_COLUMNS, PAGE_GEOMETRY, type SpeechColumns } from "./geometry";
import type { DialogueUnit } from "./model";
import type { LineRun, Paginator } from "./paginator";
import { fitsAsWritten, wrapText } from "./wrapText";
import { paragraphRightToLeft } from "./bidiClasses";

export interface SpeechLine {
  run: LineRun;
  /** Dialogue and lyrics lines count as speech; parentheticals do not. */
  speech: boolean;
}

export interface Speech {
  /** The cue as printed, wrapped in its column (one row when it fits), or null for a unit without one. */
  cue: string[] | null;
  /** The cue on the pages a split speech goes on to, with "(CONT'D)". */
  continuedCue: string[] | null;
  cueLine: number | undefined;
  cueX: number;
  lines: SpeechLine[];
  parts: string[];
}

const CONTINUED = "(CONT'D)";

const cleanCue = (text: string) =>
  cleanLines(text)
    .map((l) => l.text)
    .join(" ")
    .trim();

export function cueTextOf(unit: DialogueUnit): string | null {
  return cueOf(unit)?.text ?? null;
}

/** The cue as printed, and where its extension ("(V.O.)") starts in it, if it has one. */
function cueOf(unit: DialogueUnit): { text: string; name: string; extension: string | null } | null {
  let text: string;
  if (unit.characterName) text = unit.extension ? `${unit.characterName} ${unit.extension}` : unit.characterName;
  else text = unit.character?.text?.trim() ?? "";
  text = cleanCue(text);
  if (text === "") return null;
  const extension = unit.characterName && unit.extension ? cleanCue(unit.extension) : "";
  if (extension !== "" && text.endsWith(` ${extension}`) && text.length > extension.length + 1) {
    return { text, name: text.slice(0, -extension.length - 1), extension };
  }
  return { text, name: text, extension: null };
}

/**
 * A cue wrapped at `width` columns: the name as any line wraps, and its extension kept whole beside the
 * name's last row when it fits there, else on rows of its own.
 */
export function cueRows(name: string, extension: string | null, width: number): string[] {
  const whole = extension === null ? name : `${name} ${extension}`;
  if (fitsAsWritten(whole, width)) return [whole];
  if (extension === null) return wrapText(whole, width);
  const rows = wrapText(name, width);
  const beside = `${rows[rows.length - 1]} ${extension}`;
  if (columnCount(beside) <= width) rows[rows.length - 1] = beside;
  else rows.push(...wrapText(extension, width));
  return rows;
}

/** The cue and the wrapped lines of one speech in the given columns; the cue wraps before `cueRightEdge`. */
export function buildSpeech(unit: DialogueUnit, columns: SpeechColumns, parts: string[], cueRightEdge: number = PAGE_GEOMETRY.rightEdge): Speech {
  const lines: SpeechLine[] = [];
  for (const token of unit.parts) {
    const paren = token.type === "parenthetical";
    const column = paren ? columns.parenthetical : columns.dialogue;
    const style = token.type === "lyrics" ? "italic" : "regular";
    for (const clean of cleanLines(token.text ?? "")) {
      const line = token.source_line === undefined ? undefined : token.source_line + clean.offset;
      // Every line of the paragraph keeps the direction its first strong letter gives it.
      const rtl = paragraphRightToLeft(clean.text);
      for (const text of wrapText(clean.text, column.width)) {
        lines.push({ run: rtl ? { text, x: column.x, style, kind: "body", line, parts, rtl } : { text, x: column.x, style, kind: "body", line, parts }, speech: !paren });
      }
    }
  }
  const cue = cueOf(unit);
  const width = cueWidth(columns, cueRightEdge);
  let rows: string[] | null = null;
  let continued: string[] | null = null;
  if (cue !== null) {
    rows = cueRows(cue.name, cue.extension, width);
    continued = cue.text.endsWith("(CONT'D)") ? rows : cueRows(cue.name, cue.extension === null ? CONTINUED : `${cue.extension} ${CONTINUED}`, width);
  }
  return { cue: rows, continuedCue: continued, cueLine: unit.character?.source_line, cueX: columns.character.x, lines, parts };
}

/** Lines a speech needs below a scene heading to keep the heading company. */
export function speechLookAhead(speech: Speech): number {
  const cue = speech.cue?.length ?? 0;
  const speechLines = speech.lines.filter((l) => l.speech).length;
  return speechLines >= 4 ? cue + Math.min(3, speech.lines.length) : cue + speech.lines.length;
}

/**
 * Where to split a speech so that at most `room` lines stay on this page, the split follows a speech line
 * and each side keeps at least two speech lines (one when relaxed). Null when there is no such point.
 */
export function findSpeechSplit(lines: SpeechLine[], room: number, relaxed: boolean): number | null {
  const min = relaxed ? 1 : 2;
  const total = lines.filter((l) => l.speech).length;
  if (room < 1 || total < 2 * min) return null;
  let split: number | null = null;
  let count = 0;
  const walk = Math.min(room, lines.length);
  for (let i = 0; i < walk; i++) {
    if (!lines[i].speech) continue;
    count++;
    if (count >= min && total - count >= min) split = i + 1;
  }
  return split;
}

/** Places a single speech, splitting it across pages with "(MORE)" and a continued cue when needed. */
export function placeSpeech(p: Paginator, speech: Speech): void {
  let cue = speech.cue;
  let cueLine = speech.cueLine;
  let lines = speech.lines;
  if (cue === null && lines.length === 0) return;
  const emitCue = () => {
    for (const text of cue ?? []) p.emit({ text, x: speech.cueX, style: "regular", kind: "body", line: cueLine, parts: speech.parts });
  };
  for (;;) {
    const cueRows = cue?.length ?? 0;
    if (p.remaining >= cueRows + lines.length) {
      emitCue();
      lines.forEach((l) => p.emit(l.run));
      return;
    }
    const room = p.remaining - cueRows - 1;
    let split = findSpeechSplit(lines, room, false);
    if (split === null && !p.atTopOfPage) {
      p.newPage();
      continue;
    }
    if (split === null) split = findSpeechSplit(lines, room, true);
    if (split === null) {
      emitCue();
      lines.forEach((l) => p.emit(l.run));
      return;
    }
    emitCue();
    lines.slice(0, split).forEach((l) => p.emit(l.run));
    const next = lines[split];
    p.emit({ text: "(MORE)", x: ELEMENT_COLUMNS.more.x, style: "regular", kind: "more", line: next.run.line, parts: speech.parts });
    p.newPage();
    cue = speech.continuedCue;
    cueLine = next.run.line;
    lines = lines.slice(split);
  }
}
