import type { Diagnostic } from "@codemirror/lint";
import { describe, expect, test, vi } from "vitest";
import { type Finding, findingToMark, readFindings } from "./findingMarks";
import { SUGGESTION_INSERT_AFTER, SUGGESTION_REMOVE, SUGGESTION_REPLACE } from "./harperEngine";
import { FakeEngine } from "./testing/fakeEngine";

const finding = (over: Partial<Finding>): Finding => ({
  from: 6,
  to: 9,
  kind: "Spelling",
  problem: "teh",
  message: "",
  sameButCase: false,
  ...over,
});
const actions = { ignoreOnce: vi.fn(), addToDictionary: vi.fn() };
const names = (mark: Diagnostic | null) => mark?.actions?.map((a) => a.name);

describe("findingToMark", () => {
  test.each<[string, Partial<Finding>, string[] | undefined, string | undefined]>([
    ["a typo in capitals is corrected in capitals",
      { kind: "Typo", problem: "TEH", message: "Did you mean `the`? Use `the`.", suggestion: { kind: SUGGESTION_REPLACE, text: "the" } },
      ["Replace with “THE”", "Ignore once", "Add to dictionary"], "Did you mean “THE”? Use “THE”."],
    ["a spelling finding says the word is not in the dictionary",
      { problem: "blorf", suggestion: { kind: SUGGESTION_REPLACE, text: "blob" } },
      ["Replace with “blob”", "Ignore once", "Add to dictionary"], "“blorf” isn’t in the dictionary."],
    ["a shouted word spelled right is not marked", { problem: "NASA", sameButCase: true }, undefined, undefined],
    ["a suggestion equal to the problem gives no correction",
      { problem: "Teh", suggestion: { kind: SUGGESTION_REPLACE, text: "Teh" } }, ["Ignore once", "Add to dictionary"], undefined],
    ["an insertion after the word", { kind: "Typo", problem: "Mr", message: "Add a period.", suggestion: { kind: SUGGESTION_INSERT_AFTER, text: "." } },
      ["Insert “.”", "Ignore once", "Add to dictionary"], "Add a period."],
    ["a removal", { kind: "Typo", problem: "the the", message: "Repeated `the`.", suggestion: { kind: SUGGESTION_REMOVE, text: "" } },
      ["Remove", "Ignore once"], "Repeated “the”."],
  ])("%s", (_name, over, expectedActions, expectedMessage) => {
    const mark = findingToMark(finding(over), actions);
    expect(names(mark)).toEqual(expectedActions);
    if (expectedMessage !== undefined) expect(mark?.message).toBe(expectedMessage);
    if (mark) expect([mark.severity, mark.markClass, mark.actions?.[0].markClass]).toEqual(["info", "writer-proofreading-spelling", expectedActions?.[0].startsWith("Ignore") ? undefined : "writer-proofreading-apply"]);
  });
});

describe("readFindings", () => {
  test("keeps spelling and typo findings with letters, and releases every engine object", async () => {
    const engine = new FakeEngine();
    const lints = await engine.lint("I saw TEH blorf and a zorp.", { language: "plaintext", dedup: true, isolateEnglish: false });
    const other = { ...lints[0], lint_kind: () => "Style", free: lints[0].free };
    const findings = readFindings([...lints, other]);
    expect(findings.map((f) => [f.from, f.to, f.kind, f.problem, f.suggestion?.text])).toEqual([
      [6, 9, "Typo", "TEH", "THE"],
      [10, 15, "Spelling", "blorf", "blob"],
      [22, 26, "Spelling", "zorp", undefined],
    ]);
    expect(engine.freed).toBe(engine.handedOut + 1);
  });
});
