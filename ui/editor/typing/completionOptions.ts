/** The options offered for a completion context, in the order they are shown. */
import { locationKeyOf } from "../textModel";
import { HEADING_PREFIX_COMPLETIONS, type CompletionContext } from "./completionContext";
import { convertTo } from "./elementConversion";
import { withoutOnlyOccurrenceOn, type ScriptVocabulary } from "./scriptVocabulary";

export const EXTENSION_COMPLETIONS = ["V.O.)", "O.S.)", "CONT'D)", "O.C.)"] as const;
export const TRANSITION_COMPLETIONS = [
  "CUT TO:",
  "DISSOLVE TO:",
  "SMASH CUT TO:",
  "MATCH CUT TO:",
  "JUMP CUT TO:",
  "FADE TO:",
  "FADE OUT.",
  "FADE TO BLACK.",
  "CUT TO BLACK.",
] as const;
export const TIME_OF_DAY_COMPLETIONS = [
  "DAY",
  "NIGHT",
  "CONTINUOUS",
  "LATER",
  "MORNING",
  "EVENING",
  "MOMENTS LATER",
  "SAME",
] as const;

export interface ScreenplayCompletion {
  label: string;
  detail?: string;
  /** Offset in the line where the replaced text starts. */
  from: number;
  /** The text put in place of the line from `from` to the cursor. */
  insert: string;
  /** Open the list again after this option is chosen. */
  reopen: boolean;
  /** Length of the label's start that matches what was typed. */
  matched: number;
}

const normal = (text: string) => text.trim().toUpperCase();

function startsWith(candidate: string, typed: string): boolean {
  const c = candidate.toUpperCase();
  const t = normal(typed);
  return c.startsWith(t) && c !== t;
}

function equalsAny(typed: string, candidates: readonly string[]): boolean {
  const t = normal(typed);
  return candidates.some((c) => normal(c) === t);
}

export function completionOptions(
  context: CompletionContext,
  vocabulary: ScriptVocabulary,
  lineNumber: number,
): ScreenplayCompletion[] {
  const matched = normal(context.typed).length;
  switch (context.kind) {
    case "cue": {
      const names = withoutOnlyOccurrenceOn(vocabulary.characters, lineNumber).map((e) => e.label);
      const transitions = context.namesOnly || context.typed.trim().length < 2 ? [] : [...TRANSITION_COMPLETIONS];
      if (equalsAny(context.typed, [...names, ...transitions])) return [];
      return [
        ...names
          .filter((name) => startsWith(name, context.typed))
          .map((name) => ({
            label: name,
            detail: "character",
            from: context.from,
            insert: context.from === 0 ? convertTo("character", name) : name,
            reopen: false,
            matched,
          })),
        ...transitions
          .filter((t) => startsWith(t, context.typed))
          .map((t) => ({ label: t, detail: "transition", from: context.from, insert: t, reopen: false, matched })),
      ];
    }
    case "extension": {
      if (equalsAny(context.typed, EXTENSION_COMPLETIONS)) return [];
      return EXTENSION_COMPLETIONS.filter((e) => startsWith(e, context.typed)).map((e) => ({
        label: e,
        from: context.from,
        insert: e,
        reopen: false,
        matched,
      }));
    }
    case "heading-prefix": {
      const prefixes = HEADING_PREFIX_COMPLETIONS.map((p) => p.trimEnd());
      if (equalsAny(context.typed, prefixes)) return [];
      return prefixes
        .filter((p) => startsWith(p, context.typed))
        .map((p) => ({ label: p, detail: "scene heading", from: context.from, insert: `${p} `, reopen: true, matched }));
    }
    case "location":
      return locationOptions(context, vocabulary, lineNumber);
  }
}

function locationOptions(
  context: Extract<CompletionContext, { kind: "location" }>,
  vocabulary: ScriptVocabulary,
  lineNumber: number,
): ScreenplayCompletion[] {
  const { typed, from } = context;
  const knownLocations = withoutOnlyOccurrenceOn(vocabulary.locations, lineNumber);
  const locations = knownLocations.map((e) => e.label);
  const scriptTimes = withoutOnlyOccurrenceOn(vocabulary.times, lineNumber).map((e) => e.label);
  const times = [...scriptTimes, ...TIME_OF_DAY_COMPLETIONS.filter((t) => !scriptTimes.includes(t))];
  const dash = typed.lastIndexOf(" - ");
  const timePart = dash < 0 ? null : typed.slice(dash + 3);

  const key = locationKeyOf(typed);
  const endsWithDash = /[-–—]$/.test(typed.trimEnd());
  if (!endsWithDash && key !== "" && knownLocations.some((e) => e.key === key)) return [];
  if (timePart !== null && timePart.trim() !== "" && equalsAny(timePart, times)) return [];

  const options: ScreenplayCompletion[] = locations
    .filter((l) => startsWith(l, typed))
    .map((l) => ({ label: l, detail: "location", from, insert: `${l} - `, reopen: true, matched: normal(typed).length }));
  if (timePart !== null) {
    const timeFrom = from + dash + 3;
    for (const t of times.filter((t) => startsWith(t, timePart))) {
      options.push({ label: t, detail: "time", from: timeFrom, insert: t, reopen: false, matched: normal(timePart).length });
    }
  }
  return options;
}
