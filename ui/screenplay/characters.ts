// Who speaks and how much: cue names counted and grouped, with an introduction, an age and a gender
// guessed from the action text.

import { estimateAge } from "./age";
import { splitDualMarker } from "./classifier";
import { introductionFinder, wholeWordPattern } from "./introductions";
import type { ScriptToken } from "./types";

export type Gender = "male" | "female" | "unknown";

export interface CharacterEntry {
  /** The canonical cue name. */
  name: string;
  /** Cues (speeches) credited to the character, not lines of dialogue. */
  lines: number;
  kind: "person" | "group";
  /** Groups only. */
  members?: string[];
  intro?: string;
  age?: string;
  /** Persons only; after the writer's profiles are applied, any gender of the profile. */
  gender?: string;
  canonicalName?: string;
  background?: string;
}

export interface ScriptBreakdown {
  title: string;
  characters: CharacterEntry[];
  stats: { sceneCount: number; pageCount: number; totalLines: number; totalWords: number };
}

export type CueKind = { kind: "person" } | { kind: "group"; members: string[] };

export const GROUP_CUE_WORDS: readonly string[] = [
  "BOTH",
  "ALL",
  "EVERYONE",
  "EVERYBODY",
  "TOGETHER",
  "IN UNISON",
  "THE REST",
  "THE OTHERS",
];
const GROUP_START = new RegExp(`^(?:${GROUP_CUE_WORDS.join("|")})(?![\\p{L}\\p{N}\\p{M}_])`, "u");
const CUE_JOINER = /\s*(?:\band\b|&|\+|,)\s*/i;

export const MALE_WORDS: readonly string[] = [
  "man", "men", "male", "boy", "guy", "gentleman", "father", "dad", "son", "brother", "husband", "uncle",
  "grandfather", "grandpa", "nephew", "widower", "king", "prince", "waiter",
];
export const FEMALE_WORDS: readonly string[] = [
  "woman", "women", "female", "girl", "lady", "mother", "mom", "daughter", "sister", "wife", "aunt",
  "grandmother", "grandma", "niece", "widow", "queen", "princess", "waitress", "actress",
];
const MALE_PATTERN = wholeWordPattern(MALE_WORDS, "iu");
const FEMALE_PATTERN = wholeWordPattern(FEMALE_WORDS, "iu");

/** The cue without dual marker and parenthesised parts, blanks collapsed, in upper case. */
export function canonicalCueName(cueText: string | null | undefined): string {
  if (!cueText) return "";
  return splitDualMarker(cueText)
    .text.replace(/\([^)]*\)/g, " ")
    .replace(/\s+/g, " ")
    .trim()
    .toUpperCase();
}

export function characterSlug(name: string): string {
  if (!name) return "";
  return splitDualMarker(name)
    .text.toLowerCase()
    .trim()
    .replace(/[^a-z0-9_-]+/g, "-")
    .replace(/-+/g, "-")
    .replace(/^[-_]+|[-_]+$/g, "");
}

export function classifyCue(cue: string, knownNames: readonly string[]): CueKind {
  const pieces = cue
    .split(CUE_JOINER)
    .map((piece) => piece.trim().toUpperCase())
    .filter((piece) => piece !== "");
  const known = new Set(knownNames.map((name) => name.toUpperCase()));
  if (pieces.length >= 2 && pieces.every((piece) => known.has(piece))) {
    return { kind: "group", members: [...new Set(pieces)] };
  }
  if (GROUP_START.test(cue.toUpperCase())) return { kind: "group", members: [] };
  return { kind: "person" };
}

function byLinesThenName(a: CharacterEntry, b: CharacterEntry): number {
  return b.lines - a.lines || a.name.localeCompare(b.name);
}

/** Characters by their cues: names, counts, kinds and group members (no intro, age or gender). */
export function countCharacterCues(tokens: readonly ScriptToken[]): CharacterEntry[] {
  const counts = new Map<string, number>();
  for (const token of tokens) {
    if (token.type !== "character" || !token.text) continue;
    const name = canonicalCueName(token.text);
    if (name !== "") counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  const known = [...counts.keys()].filter((name) => classifyCue(name, []).kind === "person");

  const persons = new Map<string, CharacterEntry>();
  const groups: CharacterEntry[] = [];
  const credit = (name: string, lines: number) => {
    const entry = persons.get(name);
    if (entry) entry.lines += lines;
    else persons.set(name, { name, lines, kind: "person" });
  };
  for (const [name, lines] of counts) {
    const cue = classifyCue(name, known);
    if (cue.kind === "person") credit(name, lines);
    else if (cue.members.length > 0) cue.members.forEach((member) => credit(member, lines));
    else groups.push({ name, lines, kind: "group", members: [] });
  }
  return [...[...persons.values()].sort(byLinesThenName), ...groups.sort(byLinesThenName)];
}

function genderIn(text: string): Gender | null {
  const male = MALE_PATTERN.test(text);
  const female = FEMALE_PATTERN.test(text);
  if (male === female) return null;
  return male ? "male" : "female";
}

function countMatches(pattern: RegExp, text: string): number {
  let count = 0;
  pattern.lastIndex = 0;
  while (pattern.exec(text)) count++;
  return count;
}

/** Which entries each action line names (indexes into `entries`). */
function mentionsByLine(actionLines: readonly string[], entries: readonly CharacterEntry[]): number[][] {
  const mentions: number[][] = actionLines.map(() => []);
  const lowered = actionLines.map((line) => line.toLowerCase());
  entries.forEach((entry, index) => {
    const pattern = wholeWordPattern([entry.name], "iu");
    const needle = entry.name.toLowerCase();
    lowered.forEach((line, k) => {
      if (line.includes(needle) && pattern.test(actionLines[k])) mentions[k].push(index);
    });
  });
  return mentions;
}

function describePersons(entries: CharacterEntry[], tokens: readonly ScriptToken[]): void {
  const actionLines = tokens
    .filter((token) => token.type === "action" && token.text !== undefined && token.text.trim() !== "")
    .map((token) => token.text as string);
  const mentions = mentionsByLine(actionLines, entries);
  const names = entries.map((entry) => entry.name);

  entries.forEach((entry, index) => {
    if (entry.kind !== "person") return;
    const others = names.filter((_, k) => k !== index);
    const own: string[] = [];
    const exclusive: string[] = [];
    mentions.forEach((named, k) => {
      if (!named.includes(index)) return;
      own.push(actionLines[k]);
      if (named.length === 1) exclusive.push(actionLines[k]);
    });

    const introduce = introductionFinder(entry.name, others);
    let intro: string | null = null;
    for (const line of own) {
      intro = introduce(line);
      if (intro !== null) break;
    }
    if (intro !== null) entry.intro = intro;
    const age = (intro !== null ? estimateAge(intro) : null) ?? estimateAge(entry.name);
    if (age !== null) entry.age = age;

    let gender = (intro !== null ? genderIn(intro) : null) ?? genderIn(entry.name);
    if (gender === null) {
      const himself = wholeWordPattern([entry.name], "giu", "\\s+himself");
      const herself = wholeWordPattern([entry.name], "giu", "\\s+herself");
      let him = 0;
      let her = 0;
      for (const line of exclusive) {
        him += countMatches(himself, line);
        her += countMatches(herself, line);
      }
      gender = him > her ? "male" : her > him ? "female" : "unknown";
    }
    entry.gender = gender;
  });
}

const wordsIn = (text: string) => {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : trimmed.split(/\s+/).length;
};

export function buildBreakdown(
  tokens: readonly ScriptToken[],
  options: { title?: string | null; pageCount?: number | null } = {},
): ScriptBreakdown {
  const characters = countCharacterCues(tokens);
  describePersons(characters, tokens);

  let sceneCount = 0;
  let totalLines = 0;
  let totalWords = 0;
  for (const token of tokens) {
    if (token.type === "scene_heading") sceneCount++;
    else if ((token.type === "dialogue" || token.type === "action") && token.text) {
      totalLines++;
      totalWords += wordsIn(token.text);
    }
  }
  const pageCount =
    typeof options.pageCount === "number" ? options.pageCount : Math.max(1, Math.ceil(totalWords / 250));
  return {
    title: options.title ? options.title : "Unknown Title",
    characters,
    stats: { sceneCount, pageCount, totalLines, totalWords },
  };
}
