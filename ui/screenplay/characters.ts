// Who speaks and how much: cue names counted and grouped, with an introduction, an age and a gender
// guessed from the action text.

import { estimateAge } from "./age";
import { splitDualMarker } from "./classifier";
import {
  introductionAt,
  nameStartsIn,
  otherNamesOf,
  wholeWordPattern,
  wordCharAt,
  wordCharBefore,
  type OtherNames,
} from "./introductions";
import { lazyPattern } from "./lazyPattern";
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
const groupStart = lazyPattern(() => new RegExp(`^(?:${GROUP_CUE_WORDS.join("|")})(?![\\p{L}\\p{N}\\p{M}_])`, "u"));
const CUE_JOINER = /\s*(?:\band\b|&|\+|,)\s*/i;

export const MALE_WORDS: readonly string[] = [
  "man", "men", "male", "boy", "guy", "gentleman", "father", "dad", "son", "brother", "husband", "uncle",
  "grandfather", "grandpa", "nephew", "widower", "king", "prince", "waiter",
];
export const FEMALE_WORDS: readonly string[] = [
  "woman", "women", "female", "girl", "lady", "mother", "mom", "daughter", "sister", "wife", "aunt",
  "grandmother", "grandma", "niece", "widow", "queen", "princess", "waitress", "actress",
];
const malePattern = lazyPattern(() => wholeWordPattern(MALE_WORDS, "iu"));
const femalePattern = lazyPattern(() => wholeWordPattern(FEMALE_WORDS, "iu"));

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

/** Known names in upper case, made once per list: callers ask about many cues with the same list. */
const knownSets = new WeakMap<readonly string[], { size: number; names: Set<string> }>();

function knownSetOf(knownNames: readonly string[]): Set<string> {
  let known = knownSets.get(knownNames);
  if (!known || known.size !== knownNames.length) {
    known = { size: knownNames.length, names: new Set(knownNames.map((name) => name.toUpperCase())) };
    knownSets.set(knownNames, known);
  }
  return known.names;
}

export function classifyCue(cue: string, knownNames: readonly string[]): CueKind {
  const pieces = cue
    .split(CUE_JOINER)
    .map((piece) => piece.trim().toUpperCase())
    .filter((piece) => piece !== "");
  if (pieces.length >= 2 && pieces.every((piece) => knownSetOf(knownNames).has(piece))) {
    return { kind: "group", members: [...new Set(pieces)] };
  }
  if (groupStart().test(cue.toUpperCase())) return { kind: "group", members: [] };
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
  const male = malePattern().test(text);
  const female = femalePattern().test(text);
  if (male === female) return null;
  return male ? "male" : "female";
}

const wordRun = lazyPattern(() => /[\p{L}\p{N}\p{M}_]+/gu);
const nameRun = lazyPattern(() => /[\p{L}\p{N}\p{M}_]+/gu);
const himself = lazyPattern(() => /\s+himself(?![\p{L}\p{N}\p{M}_])/iuy);
const herself = lazyPattern(() => /\s+herself(?![\p{L}\p{N}\p{M}_])/iuy);

/**
 * Where names stand as whole words in the action lines, found through an index of the lines' words: the
 * work grows with the text and the places found, not with the number of names times the lines.
 */
class NameFinder {
  private readonly lowered: string[];
  private words: Map<string, number[]> | null = null;

  constructor(private readonly lines: readonly string[]) {
    this.lowered = lines.map((line) => line.toLowerCase());
  }

  /** For each line that names `name`, its whole-word places as positions of the line, lines in order. */
  places(name: string): Map<number, number[]> {
    const found = new Map<number, number[]>();
    const lower = name.toLowerCase();
    // Wherever the name stands as a whole word, each of its runs of word characters is a whole word of
    // the line too; the run the lines use least tells where to look.
    let candidates: number[] | null = null;
    let offset = 0;
    const index = this.index();
    const names = nameRun();
    names.lastIndex = 0;
    for (let m = names.exec(lower); m; m = names.exec(lower)) {
      const list = index.get(m[0]) ?? [];
      if (candidates === null || list.length < candidates.length) {
        candidates = list;
        offset = m.index;
      }
    }
    if (candidates === null) {
      this.lines.forEach((line, k) => {
        const starts = nameStartsIn(line, name);
        if (starts.length > 0) found.set(k, starts);
      });
      return found;
    }
    for (let i = 0; i < candidates.length; i += 2) {
      const k = candidates[i];
      const start = candidates[i + 1] - offset;
      const line = this.lines[k];
      const lowered = this.lowered[k];
      if (lowered.length !== line.length) {
        if (!found.has(k)) {
          const starts = nameStartsIn(line, name);
          if (starts.length > 0) found.set(k, starts);
        }
        continue;
      }
      if (start < 0 || !lowered.startsWith(lower, start)) continue;
      if (wordCharBefore(lowered, start) || wordCharAt(lowered, start + lower.length)) continue;
      const starts = found.get(k);
      if (starts) starts.push(start);
      else found.set(k, [start]);
    }
    return found;
  }

  private index(): Map<string, number[]> {
    if (this.words) return this.words;
    const words = new Map<string, number[]>();
    const run = wordRun();
    this.lowered.forEach((line, k) => {
      run.lastIndex = 0;
      for (let m = run.exec(line); m; m = run.exec(line)) {
        const list = words.get(m[0]);
        // Line and place, flat; a word seen twice on a line is listed twice (places() skips repeats).
        if (list) list.push(k, m.index);
        else words.set(m[0], [k, m.index]);
      }
    });
    return (this.words = words);
  }
}

/** Places of the name directly followed by the word (pattern), counted without overlap. */
function countFollowed(pattern: RegExp, line: string, starts: readonly number[], nameLength: number): number {
  let count = 0;
  let consumed = 0;
  for (const start of starts) {
    if (start < consumed) continue;
    pattern.lastIndex = start + nameLength;
    if (pattern.test(line)) {
      count++;
      consumed = pattern.lastIndex;
    }
  }
  return count;
}

function describePersons(entries: CharacterEntry[], tokens: readonly ScriptToken[]): void {
  const actionLines = tokens
    .filter((token) => token.type === "action" && token.text !== undefined && token.text.trim() !== "")
    .map((token) => token.text as string);
  const finder = new NameFinder(actionLines);
  const places = entries.map((entry) => finder.places(entry.name));
  // How many entries each action line names.
  const named = new Array<number>(actionLines.length).fill(0);
  for (const found of places) for (const k of found.keys()) named[k]++;
  const all = otherNamesOf(entries.map((entry) => entry.name));

  entries.forEach((entry, index) => {
    if (entry.kind !== "person") return;
    const others: OtherNames = { has: (name) => name !== entry.name && all.has(name), longest: all.longest };
    const found = [...places[index]].sort((a, b) => a[0] - b[0]);

    let intro: string | null = null;
    for (const [k, starts] of found) {
      intro = introductionAt(actionLines[k], entry.name.length, starts, others);
      if (intro !== null) break;
    }
    if (intro !== null) entry.intro = intro;
    const age = (intro !== null ? estimateAge(intro) : null) ?? estimateAge(entry.name);
    if (age !== null) entry.age = age;

    let gender = (intro !== null ? genderIn(intro) : null) ?? genderIn(entry.name);
    if (gender === null) {
      let him = 0;
      let her = 0;
      for (const [k, starts] of found) {
        // Only lines that name no other character tell the gender this way.
        if (named[k] !== 1) continue;
        him += countFollowed(himself(), actionLines[k], starts, entry.name.length);
        her += countFollowed(herself(), actionLines[k], starts, entry.name.length);
      }
      gender = him > her ? "male" : her > him ? "female" : "unknown";
    }
    entry.gender = gender;
  });
}

// The blanks that part words (what "\s" matches).
const BLANKS = new Set([..."\t\n\v\f\r \u00a0\u1680\u2028\u2029\u202f\u205f\u3000\ufeff"].map((c) => c.charCodeAt(0)));
const isBlank = (code: number) => BLANKS.has(code) || (code >= 0x2000 && code <= 0x200a);

/** The words of a text, counted without splitting it (an action paragraph may have a million lines). */
const wordsIn = (text: string) => {
  let words = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const blank = isBlank(text.charCodeAt(i));
    if (!blank && !inWord) words++;
    inWord = !blank;
  }
  return words;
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
