import { describe, expect, it } from "vitest";
import { parseScreenplay } from "./parse";
import { buildScriptStructure, splitCueExtension } from "./structure";
import type { DialogueUnit, ScriptBlock, ScriptToken } from "./types";

const names = (units: DialogueUnit[]) => units.map((u) => u.characterName);

function summary(blocks: ScriptBlock[]): string[] {
  return blocks.map((block) => {
    switch (block.kind) {
      case "title_field":
        return `title_field ${block.field}`;
      case "dialogue":
        return `dialogue ${block.unit.characterName || "-"}: ${block.unit.parts.map((p) => p.type).join(",")}`;
      case "dual_dialogue":
        return `dual ${names(block.columns[0]).join("+")} | ${names(block.columns[1]).join("+")}`;
      case "element":
        return `element ${block.token.type}`;
    }
  });
}

describe("splitCueExtension", () => {
  it.each<[string, string, string | null]>([
    ["MARY (O.S.)", "MARY", "(O.S.)"],
    ["JOHN (V.O.) (CONT'D)", "JOHN", "(V.O.) (CONT'D)"],
    ["(V.O.)", "(V.O.)", null],
    ["  ALICE ^ ", "ALICE", null],
    ["BOB (O.S.) ^", "BOB", "(O.S.)"],
    ["@A+B(", "@A+B(", null],
  ])("%j", (cue, name, extension) => {
    expect(splitCueExtension(cue)).toEqual({ name, extension });
  });
});

describe("buildScriptStructure", () => {
  it("pairs dual dialogue into two columns", () => {
    const { tokens } = parseScreenplay("BOB\nHi.\n\nALICE ^\nHello.");
    expect(summary(buildScriptStructure(tokens).blocks)).toEqual(["dual BOB | ALICE"]);
  });

  it("reads the title page keys into fields", () => {
    const { tokens } = parseScreenplay(
      "Title: Big Fish\nAuthor: John August\nDraft date: 1 May\nFormat: feature\n\nINT. A - DAY\n\nHi.",
    );
    const structure = buildScriptStructure(tokens);
    expect(structure.titlePage).toEqual({
      title: "Big Fish",
      credit: null,
      authors: ["John August"],
      source: null,
      draftDate: "1 May",
      contact: null,
      copyright: null,
      revision: null,
      notes: null,
      rest: { format: "feature" },
    });
    expect(summary(structure.blocks).slice(0, 4)).toEqual([
      "title_field title",
      "title_field author",
      "title_field draft_date",
      "title_field format",
    ]);
  });

  // Token lists written by hand: the fallback's tokens (no markers) and the edge cases of the grouping.
  const t = (type: string, text?: string, extra: Partial<ScriptToken> = {}): ScriptToken => ({ type, text, ...extra });
  const cases: Array<[string, ScriptToken[], string[], unknown]> = [
    [
      "fallback tokens group by cue",
      [t("character", "JOHN"), t("parenthetical", "(beat)"), t("dialogue", "Hi."), t("action", "He goes.")],
      ["dialogue JOHN: parenthetical,dialogue", "element action"],
      null,
    ],
    [
      "title keys count only before the first other block",
      [t("title", "A"), t("action", "x"), t("author", "B")],
      ["title_field title", "element action", "element author"],
      { title: "A", authors: [] },
    ],
    [
      "repeated fields join with line breaks, authors split by line",
      [t("title", "A"), t("title", "B"), t("written_by", "Ann\n\n  Bo "), t("contact_info", "c")],
      ["title_field title", "title_field title", "title_field written_by", "title_field contact_info"],
      { title: "A\nB", authors: ["Ann", "Bo"], contact: "c" },
    ],
    [
      "a dual pair cut short by action keeps its units as plain dialogue",
      [t("dual_dialogue_begin"), t("dialogue_begin"), t("character", "BOB"), t("dialogue", "Hi."), t("action", "x")],
      ["dialogue BOB: dialogue", "element action"],
      null,
    ],
    [
      "an empty dual begin emits nothing and keeps the title part open",
      [t("dual_dialogue_begin"), t("dual_dialogue_end"), t("credit", "by")],
      ["title_field credit"],
      { credit: "by" },
    ],
    [
      "speech before any cue forms a unit without a cue",
      [t("dialogue_begin"), t("dialogue", "Hm."), t("dialogue_end"), t("dialogue_end")],
      ["dialogue -: dialogue"],
      null,
    ],
  ];

  it.each(cases)("%s", (_name, tokens, expected, titlePage) => {
    const structure = buildScriptStructure(tokens);
    expect(summary(structure.blocks)).toEqual(expected);
    if (titlePage === null) expect(structure.titlePage).toBeNull();
    else expect(structure.titlePage).toMatchObject(titlePage as object);
  });

  it("splits a dual pair at the second cue and keeps the units' tokens", () => {
    const { tokens } = parseScreenplay("BOB (V.O.)\n(quiet)\nHi.\n\nALICE ^\n~La la");
    const [block] = buildScriptStructure(tokens).blocks;
    if (block.kind !== "dual_dialogue") throw new Error(`expected a dual pair, got ${block.kind}`);
    const [[left], [right]] = block.columns;
    expect([left.characterName, left.extension, left.parts.map((p) => p.text)]).toEqual(["BOB", "(V.O.)", ["(quiet)", "Hi."]]);
    expect(left.tokens.map((x) => x.type)).toEqual(["character", "parenthetical", "dialogue"]);
    expect([right.characterName, right.parts.map((p) => p.type)]).toEqual(["ALICE", ["lyrics"]]);
  });
});
