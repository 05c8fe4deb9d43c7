// Scene numbering of the tokens and the scene list, tied to the heading lines of the script text.

import { lineByLine, type LineKind } from "./classifier";
import { splitLines } from "./lines";
import { copyToken } from "./tokenCopy";
import type { ScannedHeading, SceneEntry, ScriptToken } from "./types";

const COUNTED_TYPES = new Set(["action", "transition", "note", "character", "dialogue", "lyrics"]);

export function numberTokens(tokens: readonly ScriptToken[]): ScriptToken[] {
  const copies = tokens.map(copyToken);
  numberInPlace(copies);
  return copies;
}

/** Sets `scene_no` and `line_no` on the tokens themselves. */
export function numberInPlace(tokens: ScriptToken[]): void {
  let scene = 0;
  let line = 0;
  for (const token of tokens) {
    if (token.type === "scene_heading") {
      scene++;
      line = 1;
    } else if (scene > 0 && COUNTED_TYPES.has(token.type)) {
      line++;
    }
    if (scene > 0) token.scene_no = scene;
    if (line > 0) token.line_no = line;
  }
}

/** The heading lines as the classifier sees them, with their forcing "." and scene number cut. */
export function scanSceneHeadings(text: string): ScannedHeading[] {
  const lines = splitLines(text);
  return headingsOf(lines, classifyLines(lines));
}

/** `classifyLine` over the lines in order with one fresh state, each line knowing the lines below. */
export function classifyLines(lines: readonly string[]): LineKind[] {
  const kindOf = lineByLine(lines);
  return lines.map((_line, index) => kindOf(index));
}

/** The scanned headings of lines already classified line by line. */
export function headingsOf(lines: readonly string[], kinds: readonly LineKind[]): ScannedHeading[] {
  const headings: ScannedHeading[] = [];
  lines.forEach((line, index) => {
    if (kinds[index] !== "scene-heading") return;
    const heading = line
      .trim()
      .replace(/\s*#[\w.-]+#\s*$/, "")
      .replace(/^\.(?!\.)/, "")
      .trim();
    headings.push({ line: index + 1, heading });
  });
  return headings;
}

function sceneEntry(sceneNo: number, heading: string, lineNumber: number): SceneEntry {
  return { sceneNo, heading: heading || `Scene ${sceneNo}`, anchor: `scene-${sceneNo}`, lineNumber };
}

/** The scanned headings as scenes numbered from 1 (when the tokenizer gives none or failed). */
export function scenesFromScan(scanned: readonly ScannedHeading[]): SceneEntry[] {
  return scanned.map((entry, index) => sceneEntry(index + 1, entry.heading, entry.line));
}

export function buildSceneList(tokens: readonly ScriptToken[], scanned: readonly ScannedHeading[]): SceneEntry[] {
  const seen = new Set<number>();
  const candidates: ScriptToken[] = [];
  for (const token of tokens) {
    if (token.type !== "scene_heading" || token.scene_no === undefined || seen.has(token.scene_no)) continue;
    seen.add(token.scene_no);
    candidates.push(token);
  }
  const equalCounts = candidates.length === scanned.length;
  const scenes: SceneEntry[] = [];
  let scanPosition = 0;
  let lastLine = 0;
  // Scanned headings by text, each list in order with a cursor: the scan position only moves forward, so
  // finding the next equal heading stays linear even when many headings have no equal.
  let byHeading: Map<string, { at: number[]; next: number }> | null = null;
  const nextEqual = (upper: string): number => {
    if (!byHeading) {
      byHeading = new Map();
      scanned.forEach((entry, k) => {
        const key = entry.heading.toUpperCase();
        const list = byHeading!.get(key);
        if (list) list.at.push(k);
        else byHeading!.set(key, { at: [k], next: 0 });
      });
    }
    const list = byHeading.get(upper);
    if (!list) return -1;
    while (list.next < list.at.length && list.at[list.next] < scanPosition) list.next++;
    return list.next < list.at.length ? list.at[list.next] : -1;
  };
  for (const token of candidates) {
    const sceneNo = token.scene_no as number;
    const heading = (token.text ?? "").trim() || `Scene ${sceneNo}`;
    const ownLine = token.source_line !== undefined ? token.source_line + 1 : undefined;
    let lineNumber: number;
    if (equalCounts) {
      const paired = scanned[scenes.length];
      // A heading the classifier reads differently keeps the line its own text was found on.
      lineNumber =
        ownLine !== undefined && paired.heading.toUpperCase() !== heading.toUpperCase() ? ownLine : paired.line;
    } else {
      const found = nextEqual(heading.toUpperCase());
      if (found >= 0) {
        lineNumber = scanned[found].line;
        scanPosition = found + 1;
      } else if (ownLine !== undefined) {
        // The classifier does not see this heading: taking the next scanned one would steal its line.
        lineNumber = ownLine;
      } else if (scanPosition < scanned.length) {
        lineNumber = scanned[scanPosition].line;
        scanPosition++;
      } else {
        lineNumber = lastLine + 1;
      }
    }
    lastLine = lineNumber;
    scenes.push(sceneEntry(sceneNo, heading, lineNumber));
  }
  return scenes;
}
