import { describe, expect, test } from "vitest";
import {
  addToUserDictionary,
  PROOFREADING_DICTIONARY_KEY,
  PROOFREADING_ENABLED_KEY,
  readProofreadingEnabled,
  readUserDictionary,
  writeProofreadingEnabled,
} from "./proofreadingPreferences";
import { failingStore, memoryStore } from "./testing/memoryStore";

describe("the user dictionary", () => {
  test.each<[string, string | undefined, string[]]>([
    ["valid words only, trimmed, lower-cased, once each", JSON.stringify(["Zorp", 3, "zorp", "bad word"]), ["zorp"]],
    ["sorted in locale order, any script, apostrophes and hyphens", JSON.stringify(["zed", "Éclair", "o’neill", "x-ray", "ångström"]), ["ångström", "éclair", "o’neill", "x-ray", "zed"]],
    ["not an array", JSON.stringify({ zorp: true }), []],
    ["not JSON", "zorp,", []],
    ["nothing stored", undefined, []],
  ])("%s", (_name, stored, expected) => {
    const store = memoryStore(stored === undefined ? {} : { [PROOFREADING_DICTIONARY_KEY]: stored });
    expect(readUserDictionary(store)).toEqual(expected);
  });

  test("adding stores the word in lower case in a sorted list; invalid words are not added", () => {
    const store = memoryStore({ [PROOFREADING_DICTIONARY_KEY]: JSON.stringify(["zorp"]) });
    expect(addToUserDictionary("  Blorf ", store)).toEqual(["blorf", "zorp"]);
    expect(addToUserDictionary("two words", store)).toEqual(["blorf", "zorp"]);
    expect(JSON.parse(store.data[PROOFREADING_DICTIONARY_KEY])).toEqual(["blorf", "zorp"]);
  });

  test("storage failures read as empty and lose only the write", () => {
    expect(readUserDictionary(failingStore)).toEqual([]);
    expect(addToUserDictionary("Zorp", failingStore)).toEqual(["zorp"]);
  });
});

describe("the switch", () => {
  test.each([
    ["true", true],
    ["false", false],
    ["yes", false],
  ])("stored %j reads as %s", (stored, expected) => {
    expect(readProofreadingEnabled(memoryStore({ [PROOFREADING_ENABLED_KEY]: stored }))).toBe(expected);
  });

  test("is written as text and a failing store reads as off", () => {
    const store = memoryStore();
    writeProofreadingEnabled(true, store);
    expect(store.data[PROOFREADING_ENABLED_KEY]).toBe("true");
    expect(readProofreadingEnabled(failingStore)).toBe(false);
    expect(() => writeProofreadingEnabled(false, failingStore)).not.toThrow();
  });
});
