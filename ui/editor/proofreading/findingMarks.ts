/**
 * Which of the engine's findings become marks, and how a mark reads: spelling and typo findings only,
 * shouted words that are spelled right left alone, the correction in the problem's own capitals.
 */
import type { Action, Diagnostic } from "@codemirror/lint";
import {
  type HarperLint,
  type HarperSuggestion,
  SUGGESTION_INSERT_AFTER,
  SUGGESTION_REMOVE,
} from "./harperEngine";
import { isDictionaryWord } from "./proofreadingPreferences";

const MARKED_KINDS = new Set(["Spelling", "Typo"]);
const LETTER = /\p{L}/u;

/** A finding as read from the engine, with nothing left to release. */
export interface Finding {
  from: number;
  to: number;
  kind: string;
  problem: string;
  message: string;
  /** The first suggestion, if any. */
  suggestion?: { kind: number; text: string };
  /** Whether any suggestion equals the problem ignoring case. */
  sameButCase: boolean;
}

export interface MarkActions {
  ignoreOnce(finding: Finding, key: string): void;
  addToDictionary(finding: Finding): void;
}

/** Reads the findings worth reading and releases every engine object, whatever happens. */
export function readFindings(lints: readonly HarperLint[]): Finding[] {
  const findings: Finding[] = [];
  try {
    for (const lint of lints) {
      const kind = lint.lint_kind();
      if (!MARKED_KINDS.has(kind)) continue;
      const problem = lint.get_problem_text();
      if (!LETTER.test(problem)) continue;
      const span = lint.span();
      const { start, end } = span;
      span.free();
      const suggestions: HarperSuggestion[] = lint.suggestions();
      let first: Finding["suggestion"];
      let sameButCase = false;
      try {
        suggestions.forEach((suggestion, i) => {
          const text = suggestion.get_replacement_text();
          if (i === 0) first = { kind: suggestion.kind(), text };
          if (text.toLowerCase() === problem.toLowerCase()) sameButCase = true;
        });
      } finally {
        for (const suggestion of suggestions) suggestion.free();
      }
      findings.push({ from: start, to: end, kind, problem, message: lint.message(), suggestion: first, sameButCase });
    }
  } finally {
    for (const lint of lints) lint.free();
  }
  return findings;
}

export function findingKey(finding: Finding): string {
  return [finding.from, finding.to, finding.kind, finding.problem].join(":");
}

function isShouted(text: string): boolean {
  const letters = text.match(/\p{L}/gu) ?? [];
  return letters.length >= 2 && text === text.toUpperCase() && text !== text.toLowerCase();
}

const quoted = (text: string) => `“${text}”`;

/** The engine's message with code-style quoting turned into typographic quotes. */
function typoMessage(message: string, raw: string | undefined, cased: string | undefined): string {
  let text = message;
  if (raw !== undefined && cased !== undefined && raw !== cased) text = text.split(raw).join(cased);
  return text.replace(/`([^`]*)`/g, (_, inner: string) => quoted(inner));
}

export function findingToMark(finding: Finding, actions: MarkActions): Diagnostic | null {
  const shouted = isShouted(finding.problem);
  if (shouted && finding.sameButCase) return null;
  const markActions: Action[] = [];
  let correction: { raw: string; cased: string } | undefined;
  const suggestion = finding.suggestion;
  if (suggestion) {
    const cased = shouted ? suggestion.text.toUpperCase() : suggestion.text;
    const sameAsProblem = suggestion.kind !== SUGGESTION_INSERT_AFTER && cased === finding.problem;
    if (!sameAsProblem) {
      correction = { raw: suggestion.text, cased };
      const insertAfter = suggestion.kind === SUGGESTION_INSERT_AFTER;
      const removal = !insertAfter && (suggestion.kind === SUGGESTION_REMOVE || cased === "");
      markActions.push({
        name: insertAfter ? `Insert ${quoted(cased)}` : removal ? "Remove" : `Replace with ${quoted(cased)}`,
        markClass: "writer-proofreading-apply",
        apply(view, from, to) {
          view.dispatch(
            insertAfter ? { changes: { from: to, insert: cased } } : { changes: { from, to, insert: removal ? "" : cased } },
          );
        },
      });
    }
  }
  const key = findingKey(finding);
  markActions.push({ name: "Ignore once", apply: () => actions.ignoreOnce(finding, key) });
  if (isDictionaryWord(finding.problem)) {
    markActions.push({ name: "Add to dictionary", apply: () => actions.addToDictionary(finding) });
  }
  const message =
    finding.kind === "Spelling"
      ? `${quoted(finding.problem)} isn’t in the dictionary.`
      : typoMessage(finding.message, correction?.raw, correction?.cased);
  return {
    from: finding.from,
    to: finding.to,
    severity: "info",
    markClass: "writer-proofreading-spelling",
    message,
    actions: markActions,
  };
}
