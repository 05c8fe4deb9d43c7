/** What the cursor is in the middle of typing, as far as completion is concerned. */
import type { LineKind } from "../textModel";

export type CompletionContext =
  | { kind: "cue"; from: number; typed: string; namesOnly: boolean }
  | { kind: "extension"; from: number; typed: string }
  | { kind: "heading-prefix"; from: number; typed: string }
  | { kind: "location"; from: number; typed: string };

export interface LineSituation {
  /** The line's text before the cursor. */
  before: string;
  kind: LineKind;
  previousLineBlank: boolean;
  inTitlePage: boolean;
  waiting: boolean;
}

export const HEADING_PREFIX_COMPLETIONS = ["INT. ", "EXT. ", "INT./EXT. ", "EST. "] as const;

const NO_COMPLETION_KINDS = new Set<LineKind>([
  "dialogue",
  "parenthetical",
  "lyrics",
  "note",
  "boneyard",
  "section",
  "synopsis",
]);
const HEADING_PREFIX = /^(?:\.(?!\.))?(?:INT\.?\s*\/\s*EXT\.?|EXT\.?\s*\/\s*INT\.?|I\/E\.?|INT\.|EXT\.|EST\.)\s+/i;
const PARTIAL_PREFIX = /^(\.)?([A-Za-z/.]{2,8})$/;
const NAME_WITH_OPEN_PARENTHESIS = /^([^()]+)\(([^()]*)$/;

export function findCompletionContext(s: LineSituation): CompletionContext | null {
  const { before } = s;
  if (s.kind === "boneyard" || s.inTitlePage || /^\s/.test(before) || /\^\s*$/.test(before)) return null;

  const forced = before.startsWith("@");
  const rest = forced ? before.slice(1) : before;
  const nameLike = forced || s.waiting;
  const isCueLike = (text: string) =>
    /\p{L}/u.test(text) && (nameLike || (text === text.toUpperCase() && text.trim().length >= 2));

  const extension = NAME_WITH_OPEN_PARENTHESIS.exec(rest);
  if (extension && (s.waiting || s.previousLineBlank) && isCueLike(extension[1].trim())) {
    return { kind: "extension", from: before.length - extension[2].length, typed: extension[2] };
  }

  const hasParenthesis = /[()]/.test(rest);
  if (s.waiting && !hasParenthesis) return { kind: "cue", from: forced ? 1 : 0, typed: rest, namesOnly: true };

  if (!s.previousLineBlank || NO_COMPLETION_KINDS.has(s.kind) || before.trim() === "") return null;

  const prefix = HEADING_PREFIX.exec(before);
  if (prefix) return { kind: "location", from: prefix[0].length, typed: before.slice(prefix[0].length) };

  const partial = PARTIAL_PREFIX.exec(before);
  if (partial && HEADING_PREFIX_COMPLETIONS.some((p) => p.startsWith(partial[2].toUpperCase()))) {
    return { kind: "heading-prefix", from: partial[1] ? 1 : 0, typed: partial[2] };
  }

  if (!hasParenthesis && isCueLike(rest)) {
    return { kind: "cue", from: forced ? 1 : 0, typed: rest, namesOnly: forced };
  }
  return null;
}
