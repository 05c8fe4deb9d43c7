import { describe, expect, it } from "vitest";
import fixture from "./fixtures/night-shift.fountain?raw";
import { buildBreakdown } from "./characters";
import { groupScenesByLocation } from "./locations";
import { parseScreenplay } from "./parse";
import { buildScriptStructure } from "./structure";
import type { ScriptBlock } from "./types";

function describeBlock(block: ScriptBlock): string {
  switch (block.kind) {
    case "title_field":
      return `title ${block.field}`;
    case "element":
      return `${block.token.type} ${block.token.text ?? ""}`.trim();
    case "dialogue":
      return `speech ${block.unit.characterName}: ${block.unit.parts.map((p) => p.type).join(",")}`;
    case "dual_dialogue":
      return `dual ${block.columns.map((column) => column.map((u) => u.characterName).join("+")).join(" | ")}`;
  }
}

describe("a short script with every kind of element", () => {
  const parsed = parseScreenplay(fixture);
  const structure = buildScriptStructure(parsed.tokens);

  it("parses without error", () => {
    expect(parsed.error).toBeNull();
  });

  it("reads the multi-line title page", () => {
    expect(structure.titlePage).toEqual({
      title: "THE NIGHT SHIFT\na short film",
      credit: "Written by",
      authors: ["Jane Doe", "Sam Roe"],
      source: null,
      draftDate: "1 May 2026",
      contact: "jane@example.com\n555-0100",
      copyright: null,
      revision: null,
      notes: null,
      rest: { format: "short" },
    });
  });

  it("lists the scenes with the lines of their headings, skipping the boneyard", () => {
    expect(parsed.scenes.map((s) => [s.sceneNo, s.heading, s.lineNumber])).toEqual([
      [1, "INT. KITCHEN - NIGHT", 19],
      [2, "kitchen", 39],
      [3, "EXT. CITY STREET - MOVING - DAY", 50],
      [4, "int. kitchen - day", 69],
    ]);
    const lines = fixture.split("\n");
    for (const token of parsed.tokens.filter((t) => t.type === "scene_heading")) {
      expect(lines[token.source_line as number]).toContain(token.text);
    }
  });

  it("groups the elements, with the dual pair in two columns", () => {
    expect(structure.blocks.filter((b) => b.kind !== "title_field").map(describeBlock)).toEqual([
      "section ACT ONE",
      "synopsis Mary finds the key and John pretends not to care.",
      "action FADE IN:",
      "scene_heading INT. KITCHEN - NIGHT",
      "action MARY (late 30s) opens the fridge. JOHN, a tired detective in his 50s, walks in.\nMary waves.",
      "speech JOHN: dialogue",
      "speech MARY: parenthetical,dialogue",
      "note Check the fridge prop.",
      "speech JOHN: lyrics",
      "transition CUT TO:",
      "scene_heading kitchen",
      "action She pours the cold coffee down the sink.",
      "scene_heading EXT. CITY STREET - MOVING - DAY",
      "action The car passes the diner. BOB, a waiter, wipes the counter.",
      "dual BOB | ALICE",
      "speech JOHN & MARY: dialogue",
      "centered THE END",
      "transition SMASH CUT TO BLACK",
      "section EPILOGUE",
      "scene_heading int. kitchen - day",
      "speech JOHN: dialogue",
    ]);
  });

  it("gathers the scenes by location", () => {
    const locations = groupScenesByLocation(parsed.scenes);
    expect(locations.locations.map((l) => [l.key, l.settings, l.timesOfDay, l.scenes.map((s) => s.sceneNo)])).toEqual([
      ["KITCHEN", ["INT"], ["NIGHT", "DAY"], [1, 4]],
      ["CITY STREET", ["EXT"], ["DAY"], [3]],
    ]);
    expect(locations.otherHeadings.map((row) => row.sceneNo)).toEqual([2]);
  });

  it("ranks the cast and describes it from the action", () => {
    const breakdown = buildBreakdown(parsed.tokens, { title: structure.titlePage?.title });
    expect(breakdown.characters).toEqual([
      { name: "JOHN", lines: 4, kind: "person", intro: "a tired detective in his 50s", age: "50s", gender: "unknown" },
      { name: "MARY", lines: 2, kind: "person", intro: "late 30s", age: "late 30s", gender: "unknown" },
      { name: "ALICE", lines: 1, kind: "person", gender: "unknown" },
      { name: "BOB", lines: 1, kind: "person", intro: "a waiter", gender: "male" },
    ]);
    expect(breakdown.stats).toMatchObject({ sceneCount: 4, totalLines: 10 });
  });
});
