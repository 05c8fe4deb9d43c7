/** The script's own words for completion: its character names, locations and times of day. */
import type { LineKind } from "../textModel";
import { canonicalCueName, parseSceneHeading } from "../textModel";

export interface VocabularyEntry {
  /** What tells entries apart: the name, the location key or the time. */
  key: string;
  label: string;
  count: number;
  /** 1-based line of the last occurrence. */
  lastLine: number;
}

export interface ScriptVocabulary {
  characters: VocabularyEntry[];
  locations: VocabularyEntry[];
  times: VocabularyEntry[];
}

class Tally {
  private entries = new Map<string, VocabularyEntry>();
  add(key: string, label: string, line: number) {
    const entry = this.entries.get(key);
    if (entry) {
      entry.count++;
      entry.lastLine = line;
    } else {
      this.entries.set(key, { key, label, count: 1, lastLine: line });
    }
  }
  // Most frequent first, then most recent first.
  sorted(): VocabularyEntry[] {
    return [...this.entries.values()].sort((a, b) => b.count - a.count || b.lastLine - a.lastLine);
  }
}

export function buildScriptVocabulary(lines: readonly string[], kinds: readonly LineKind[]): ScriptVocabulary {
  const characters = new Tally();
  const locations = new Tally();
  const times = new Tally();
  lines.forEach((text, index) => {
    const line = index + 1;
    if (kinds[index] === "character") {
      const name = canonicalCueName(text.trim().replace(/^@/, ""));
      if (name !== "") characters.add(name, name, line);
    } else if (kinds[index] === "scene-heading") {
      const heading = parseSceneHeading(text);
      if (!heading) return;
      if (heading.locationKey !== "") locations.add(heading.locationKey, heading.locationName.toUpperCase(), line);
      if (heading.timeOfDay) times.add(heading.timeOfDay, heading.timeOfDay, line);
    }
  });
  return { characters: characters.sorted(), locations: locations.sorted(), times: times.sorted() };
}

/** The list without the entry whose only occurrence is the given line (a word being typed). */
export function withoutOnlyOccurrenceOn(entries: readonly VocabularyEntry[], line: number): VocabularyEntry[] {
  return entries.filter((entry) => !(entry.count === 1 && entry.lastLine === line));
}
