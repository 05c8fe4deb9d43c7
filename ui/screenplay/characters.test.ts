import { describe, expect, it } from "vitest";
import { estimateAge } from "./age";
import {
  buildBreakdown,
  canonicalCueName,
  characterSlug,
  classifyCue,
  countCharacterCues,
  type CharacterEntry,
} from "./characters";
import { ACTION_VERBS, introductionOf } from "./introductions";
import { applyCharacterProfiles, countWords, profileReadiness, type CharacterProfile } from "./profiles";
import type { ScriptToken } from "./types";

const cue = (text: string): ScriptToken => ({ type: "character", text });
const action = (text: string): ScriptToken => ({ type: "action", text });
const speech = (text: string): ScriptToken => ({ type: "dialogue", text });

describe("cue names", () => {
  it.each([
    ["JOHN (V.O.)", "JOHN"],
    ["john ^", "JOHN"],
    ["  Mary   (O.S.) (CONT'D) ", "MARY"],
    ["@A+B(", "@A+B("],
    ["", ""],
  ])("canonicalCueName(%j) is %j", (text, expected) => {
    expect(canonicalCueName(text)).toBe(expected);
  });

  it.each([
    ["Dr. O'Neil ^", "dr-o-neil"],
    ["__Zoë --", "zo"],
    ["", ""],
  ])("characterSlug(%j) is %j", (text, expected) => {
    expect(characterSlug(text)).toBe(expected);
  });

  it.each<[string, string[], unknown]>([
    ["JOHN & MARY", ["JOHN", "MARY"], { kind: "group", members: ["JOHN", "MARY"] }],
    ["john and mary, JOHN", ["JOHN", "MARY"], { kind: "group", members: ["JOHN", "MARY"] }],
    ["JOHN AND MARY", ["JOHN"], { kind: "person" }],
    ["ANDY + SANDRA", ["ANDY", "SANDRA"], { kind: "group", members: ["ANDY", "SANDRA"] }],
    ["BOTH", [], { kind: "group", members: [] }],
    ["THE OTHERS", [], { kind: "group", members: [] }],
    ["ALLISON", [], { kind: "person" }],
  ])("classifyCue(%j)", (text, known, expected) => {
    expect(classifyCue(text, known)).toEqual(expected);
  });
});

describe("countCharacterCues", () => {
  const row = (entry: CharacterEntry) => [entry.name, entry.lines, entry.kind, entry.members];

  it.each<[string, string[], unknown[]]>([
    ["extensions and dual markers count for the same name", ["JOHN", "JOHN (V.O.)", "JOHN ^"], [["JOHN", 3, "person", undefined]]],
    [
      "a joint cue credits both speakers and groups come last",
      ["JOHN", "MARY", "JOHN & MARY", "BOTH", "BOTH", "BOTH", "MARY"],
      [
        ["MARY", 3, "person", undefined],
        ["JOHN", 2, "person", undefined],
        ["BOTH", 3, "group", []],
      ],
    ],
    [
      "a joint cue of someone who never speaks alone is a person",
      ["JOHN", "JOHN AND MARY"],
      [
        ["JOHN", 1, "person", undefined],
        ["JOHN AND MARY", 1, "person", undefined],
      ],
    ],
    ["equal counts are ordered by name", ["ZOE", "ADAM", "MIA"], [["ADAM", 1, "person", undefined], ["MIA", 1, "person", undefined], ["ZOE", 1, "person", undefined]]],
  ])("%s", (_name, cues, expected) => {
    expect(countCharacterCues(cues.map(cue)).map(row)).toEqual(expected);
  });
});

describe("introductions", () => {
  it.each<[string, string, string[], string | null]>([
    ["JOHN (40s, tired) enters.", "JOHN", [], "40s, tired"],
    ["John and Mary (both 30s) enter.", "JOHN", ["MARY"], "both 30s"],
    ["JOHN, a tired detective in his 50s, walks in.", "JOHN", [], "a tired detective in his 50s"],
    ["JOHN, head of security, watches.", "JOHN", [], "head of security"],
    ["JOHN, MARY and BOB enter.", "JOHN", ["MARY", "BOB"], null],
    ["JOHN is a retired boxer, looks around.", "JOHN", [], "a retired boxer"],
    ["JOHNNY (20s) waves.", "JOHN", [], null],
    ["The CAT (old) sleeps.", "CAT", [], "old"],
    ["Hi @A+B( (30s) there.", "@A+B(", [], "30s"],
  ])("%j for %s", (line, name, others, expected) => {
    expect(introductionOf(line, name, others)).toBe(expected);
  });

  it("knows 151 action verbs", () => {
    expect(new Set(ACTION_VERBS).size).toBe(151);
  });
});

describe("estimateAge", () => {
  it.each<[string, string | null]>([
    ["late 30s", "late 30s"],
    ["Mid-40’s, weary", "mid 40s"],
    ["a woman in her 50s", "50s"],
    ["a man, 42 years old", "40s"],
    ["a 9-year-old girl", "child"],
    ["17", "teens"],
    ["a nurse (65)", "60s"],
    ["0 years old", null],
    ["130", null],
    ["OLD MAN", "60s+"],
    ["a teenager", "teens"],
    ["BOY", "child"],
    ["young and restless", "20s"],
    ["mid-forties", null],
    ["in the 1990s", null],
  ])("%j gives %j", (text, expected) => {
    expect(estimateAge(text)).toBe(expected);
  });
});

describe("buildBreakdown", () => {
  it("describes persons from the action text and counts the statistics", () => {
    const tokens: ScriptToken[] = [
      { type: "scene_heading", text: "INT. A - DAY" },
      action("MARY (late 30s) opens the door."),
      cue("MARY"),
      speech("Hello there."),
      action("RUIZ, mid-forties, watches."),
      cue("RUIZ"),
      speech("Hi."),
      action("OLD MAN sits. He sees RUIZ."),
      cue("OLD MAN"),
      speech("Go."),
      action("KIM herself opens it. Then KIM herself waves."),
      action("KIM and RUIZ leave. KIM himself sees."),
      cue("KIM"),
      speech("Bye."),
      action("   "),
      cue("BOTH"),
      speech("Yes."),
    ];
    const breakdown = buildBreakdown(tokens, { title: "" });
    expect(breakdown.title).toBe("Unknown Title");
    expect(breakdown.stats).toEqual({ sceneCount: 1, pageCount: 1, totalLines: 11, totalWords: 36 });
    expect(breakdown.characters).toEqual([
      { name: "KIM", lines: 1, kind: "person", gender: "female" },
      { name: "MARY", lines: 1, kind: "person", intro: "late 30s", age: "late 30s", gender: "unknown" },
      { name: "OLD MAN", lines: 1, kind: "person", age: "60s+", gender: "male" },
      { name: "RUIZ", lines: 1, kind: "person", intro: "mid-forties", gender: "unknown" },
      { name: "BOTH", lines: 1, kind: "group", members: [] },
    ]);
  });

  it("takes a given title and page count", () => {
    expect(buildBreakdown([], { title: "Night", pageCount: 7 })).toMatchObject({
      title: "Night",
      stats: { pageCount: 7, sceneCount: 0 },
    });
  });

  it("copes with names that mean something to a regular expression", () => {
    const tokens = [cue("@A+B("), cue("@A+B("), cue("JOHN (V.O.))"), cue("[X]*"), cue("[X]*"), cue("[X]*"), action("@A+B( (30s) waves at JOHN ) and [X]*.")];
    const names = buildBreakdown(tokens).characters.map((c) => [c.name, c.intro]);
    expect(names).toEqual([
      ["[X]*", undefined],
      ["@A+B(", "30s"],
      ["JOHN )", undefined],
    ]);
  });
});

describe("profiles", () => {
  it.each<[string, Parameters<typeof profileReadiness>[0], string[], string]>([
    ["empty profile", {}, ["gender", "ageRange", "description"], "Add a gender, an age range and a description of at least 20 words first."],
    [
      "only the description missing",
      { gender: " Female ", ageRange: "30s", description: "Too short." },
      ["description"],
      "Add a description of at least 20 words first.",
    ],
    ["unknown gender and blank age", { gender: "unknown", ageRange: "  ", description: "word ".repeat(20) }, ["gender", "ageRange"], "Add a gender and an age range first."],
    ["complete", { gender: "nonbinary", ageRange: "20s", description: "word ".repeat(20) }, [], ""],
  ])("%s", (_name, profile, missing, reason) => {
    const readiness = profileReadiness(profile);
    expect([readiness.missing, readiness.reason, readiness.ready]).toEqual([missing, reason, missing.length === 0]);
  });

  it.each([
    ["— — hello 42", 2],
    ["  ", 0],
    ["Zoë — 東京 !", 2],
  ])("countWords(%j) is %i", (text, expected) => {
    expect(countWords(text)).toBe(expected);
  });

  it("lays the writer's profiles over the analysed characters", () => {
    const breakdown = buildBreakdown([cue("JOHN"), cue("MARY"), action("MARY (30s) waves.")]);
    const profile = (cue_name: string, fields: Partial<CharacterProfile>): CharacterProfile => ({
      cue_name,
      canonical_name: cue_name,
      gender: null,
      age_range: null,
      description: null,
      background: null,
      ...fields,
    });
    const merged = applyCharacterProfiles(breakdown, [
      profile("mary (v.o.)", { canonical_name: "Old name" }),
      profile("Mary", { canonical_name: "Mary Jones", gender: "nonbinary", description: "", background: "Pilot." }),
    ]);
    expect(merged.characters).toEqual([
      { name: "JOHN", lines: 1, kind: "person", gender: "unknown" },
      {
        name: "MARY",
        lines: 1,
        kind: "person",
        canonicalName: "Mary Jones",
        gender: "nonbinary",
        age: "30s",
        intro: "",
        background: "Pilot.",
      },
    ]);
    expect(breakdown.characters[1].canonicalName).toBeUndefined();
  });
});
