/**
 * What proofreading keeps in the preference store: the switch, the writer's own dictionary, and whether
 * the engine has been loaded on this computer before. Storage failures never reach the writer: reads
 * fall back to off, empty and not cached, and writes are dropped.
 */
import type { PreferenceStore } from "../../preferences/preferences";

export const PROOFREADING_ENABLED_KEY = "quillframe:writer:proofreading-enabled";
export const PROOFREADING_DICTIONARY_KEY = "quillframe:writer:proofreading-dictionary";
export const PROOFREADING_MODEL_CACHED_KEY = "quillframe:writer:proofreading-model-cached";

const DICTIONARY_WORD = /^[\p{L}\p{M}'’-]+$/u;

function read(store: PreferenceStore, key: string): string | null {
  try {
    return store.read(key);
  } catch {
    return null;
  }
}

function write(store: PreferenceStore, key: string, value: string): void {
  try {
    store.write(key, value);
  } catch {
    // A full or disabled storage only loses the setting.
  }
}

export function readProofreadingEnabled(store: PreferenceStore): boolean {
  return read(store, PROOFREADING_ENABLED_KEY) === "true";
}

export function writeProofreadingEnabled(enabled: boolean, store: PreferenceStore): void {
  write(store, PROOFREADING_ENABLED_KEY, enabled ? "true" : "false");
}

export function readModelCached(store: PreferenceStore): boolean {
  return read(store, PROOFREADING_MODEL_CACHED_KEY) === "true";
}

export function writeModelCached(store: PreferenceStore): void {
  write(store, PROOFREADING_MODEL_CACHED_KEY, "true");
}

/** Letters and combining marks of any script, apostrophes and hyphens. */
export function isDictionaryWord(word: string): boolean {
  return DICTIONARY_WORD.test(word);
}

function cleanList(words: readonly string[]): string[] {
  const unique = new Set<string>();
  for (const entry of words) {
    const word = entry.trim().toLowerCase();
    if (isDictionaryWord(word)) unique.add(word);
  }
  return [...unique].sort((a, b) => a.localeCompare(b));
}

/** The stored words as a clean list; anything unreadable gives an empty list. */
export function readUserDictionary(store: PreferenceStore): string[] {
  const stored = read(store, PROOFREADING_DICTIONARY_KEY);
  if (stored === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return cleanList(parsed.filter((entry): entry is string => typeof entry === "string"));
}

/** Adds the word (trimmed, lower-cased, when valid) and stores the sorted list; answers the new list. */
export function addToUserDictionary(word: string, store: PreferenceStore): string[] {
  const words = cleanList([...readUserDictionary(store), word]);
  write(store, PROOFREADING_DICTIONARY_KEY, JSON.stringify(words));
  return words;
}
