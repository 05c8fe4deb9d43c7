/**
 * Finds the line of the current script that a note's selectors describe best: the same text, told apart
 * by the text around it when it occurs more than once, else a line close enough to it.
 */
import type { AnchorableLine } from "./anchorableLines";
import { anchorHash, bigramSimilarity, normaliseAnchorText } from "./anchorText";

/** The selectors of one note. */
export interface NoteAnchor {
  id: string;
  exact?: string;
  normHash?: string;
  prefix?: string;
  suffix?: string;
}

export const FUZZY_ANCHOR_THRESHOLD = 0.75;
const FUZZY_TEXT_WEIGHT = 0.7;
const FUZZY_CONTEXT_WEIGHT = 0.15;
// The weighted mean is computed in floating point: a line exactly at the threshold (0.7 x 0.75 / 0.7)
// comes out a hair below it and must still count.
const SCORE_TOLERANCE = 1e-9;

export function matchNoteAnchor(lines: readonly AnchorableLine[], anchor: NoteAnchor): AnchorableLine | undefined {
  const match = findLine(lines, anchor);
  return match?.charOffset === undefined ? undefined : match;
}

function findLine(lines: readonly AnchorableLine[], anchor: NoteAnchor): AnchorableLine | undefined {
  const { exact, normHash } = anchor;
  const hasContext = anchor.prefix !== undefined || anchor.suffix !== undefined;
  const candidates = candidateIndexes(lines, anchor);
  if (candidates.length === 1) return lines[candidates[0]];
  if (candidates.length > 1 && hasContext) return bestByContext(lines, candidates, anchor);

  const hasExactText = exact !== undefined && exact.trim() !== "";
  if (normHash === undefined && !hasExactText) return undefined;
  const hash = normHash ?? anchorHash(exact ?? "");
  const target = exact === undefined ? undefined : normaliseAnchorText(exact);
  const same = lines.filter(
    (line) => anchorHash(line.text) === hash && (target === undefined || normaliseAnchorText(line.text) === target),
  );
  if (same.length === 1) return same[0];
  if (same.length > 1) return undefined;
  return fuzzyMatch(lines, anchor);
}

function candidateIndexes(lines: readonly AnchorableLine[], anchor: NoteAnchor): number[] {
  const found: number[] = [];
  if (anchor.exact !== undefined) {
    const target = normaliseAnchorText(anchor.exact);
    lines.forEach((line, i) => normaliseAnchorText(line.text) === target && found.push(i));
  } else if (anchor.normHash !== undefined) {
    lines.forEach((line, i) => anchorHash(line.text) === anchor.normHash && found.push(i));
  }
  return found;
}

/** How well the text before and after the line agrees with the note's prefix and suffix (their mean). */
function contextParts(lines: readonly AnchorableLine[], index: number, anchor: NoteAnchor): number[] {
  const parts: number[] = [];
  if (anchor.prefix !== undefined) {
    const before = lines[index - 1]?.text ?? "";
    const tail = anchor.prefix.length === 0 ? "" : before.slice(-anchor.prefix.length);
    parts.push(bigramSimilarity(anchor.prefix, tail));
  }
  if (anchor.suffix !== undefined) {
    const after = lines[index + 1]?.text ?? "";
    parts.push(bigramSimilarity(anchor.suffix, after.slice(0, anchor.suffix.length)));
  }
  return parts;
}

function bestByContext(lines: readonly AnchorableLine[], candidates: number[], anchor: NoteAnchor) {
  const scored = candidates
    .map((index) => {
      const parts = contextParts(lines, index, anchor);
      return { index, score: parts.reduce((a, b) => a + b, 0) / parts.length };
    })
    .sort((a, b) => b.score - a.score);
  const [best, second] = scored;
  if (best.score > 0 && best.score > second.score) return lines[best.index];
  return undefined;
}

function fuzzyMatch(lines: readonly AnchorableLine[], anchor: NoteAnchor): AnchorableLine | undefined {
  let best: AnchorableLine | undefined;
  let bestScore = -1;
  lines.forEach((line, index) => {
    let total = FUZZY_TEXT_WEIGHT * bigramSimilarity(anchor.exact ?? "", line.text);
    let weights = FUZZY_TEXT_WEIGHT;
    const [prefixPart, suffixPart] = splitContext(contextParts(lines, index, anchor), anchor);
    if (prefixPart !== undefined) {
      total += FUZZY_CONTEXT_WEIGHT * prefixPart;
      weights += FUZZY_CONTEXT_WEIGHT;
    }
    if (suffixPart !== undefined) {
      total += FUZZY_CONTEXT_WEIGHT * suffixPart;
      weights += FUZZY_CONTEXT_WEIGHT;
    }
    const score = total / weights;
    if (score >= FUZZY_ANCHOR_THRESHOLD - SCORE_TOLERANCE && score > bestScore) {
      best = line;
      bestScore = score;
    }
  });
  return best;
}

function splitContext(parts: number[], anchor: NoteAnchor): [number | undefined, number | undefined] {
  if (anchor.prefix !== undefined) return [parts[0], anchor.suffix !== undefined ? parts[1] : undefined];
  return [undefined, anchor.suffix !== undefined ? parts[0] : undefined];
}
