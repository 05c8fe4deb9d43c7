import { describe, expect, it } from "vitest";
import { groupScenesByLocation } from "./locations";
import { locationKeyOf, normaliseHeadingText, parseSceneHeading, type SceneHeadingParts } from "./sceneHeading";
import type { SceneEntry } from "./types";

describe("parseSceneHeading", () => {
  const heading = (parts: Partial<SceneHeadingParts>): SceneHeadingParts => ({
    setting: "INT",
    locationName: "",
    locationKey: "",
    timeOfDay: null,
    modifiers: [],
    sceneNumber: null,
    forced: false,
    ...parts,
  });

  const cases: Array<[string, SceneHeadingParts | null]> = [
    ["INT. KITCHEN - NIGHT", heading({ locationName: "KITCHEN", locationKey: "KITCHEN", timeOfDay: "NIGHT" })],
    [
      "EXT. CITY STREET - MOVING - DAY",
      heading({ setting: "EXT", locationName: "CITY STREET", locationKey: "CITY STREET", timeOfDay: "DAY", modifiers: ["MOVING"] }),
    ],
    [
      "int./ext. jean-paul's car -- early morning",
      heading({ setting: "INT/EXT", locationName: "jean-paul's car", locationKey: "JEAN-PAUL'S CAR", timeOfDay: "EARLY MORNING" }),
    ],
    [
      "INT. HOUSE (FLASHBACK) - DAY #12#",
      heading({ locationName: "HOUSE", locationKey: "HOUSE", timeOfDay: "DAY", modifiers: ["FLASHBACK"], sceneNumber: "12" }),
    ],
    ["EST. BRIDGE - DAWN", heading({ setting: "EXT", locationName: "BRIDGE", locationKey: "BRIDGE", timeOfDay: "DAWN" })],
    ["INT. - NIGHT", heading({ timeOfDay: "NIGHT" })],
    ["KITCHEN - NIGHT", heading({ setting: null, locationName: "KITCHEN", locationKey: "KITCHEN", timeOfDay: "NIGHT" })],
    ["INT. OFFICE - LATER", heading({ locationName: "OFFICE", locationKey: "OFFICE", timeOfDay: "LATER" })],
    [
      "INT. OFFICE - 5 MINUTES LATER",
      heading({ locationName: "OFFICE", locationKey: "OFFICE", timeOfDay: "5 MINUTES LATER" }),
    ],
    [".kitchen", heading({ setting: null, locationName: "kitchen", locationKey: "KITCHEN", forced: true })],
    [
      "I/E   TRUCK —  NIGHT – CONTINUOUS",
      heading({ setting: "INT/EXT", locationName: "TRUCK", locationKey: "TRUCK", timeOfDay: "NIGHT - CONTINUOUS" }),
    ],
    [
      "EXT. PARK - FLASHBACK - GATE, - DUSK",
      heading({ setting: "EXT", locationName: "PARK - GATE", locationKey: "PARK - GATE", timeOfDay: "DUSK", modifiers: ["FLASHBACK"] }),
    ],
    [
      "INT. HALL (dream) - INTERCUT - NIGHT",
      heading({ locationName: "HALL", locationKey: "HALL", timeOfDay: "NIGHT", modifiers: ["INTERCUT", "DREAM"] }),
    ],
    ["INTERIOR HOUSE", heading({ setting: null, locationName: "INTERIOR HOUSE", locationKey: "INTERIOR HOUSE" })],
    ["   ", null],
  ];

  it.each(cases)("%j", (text, expected) => {
    expect(parseSceneHeading(text)).toEqual(expected);
  });

  it.each([
    ["  ‘Joe’s’ “bar”  ", `'JOE'S' "BAR"`],
    ["a\t\tb", "A B"],
  ])("normaliseHeadingText(%j)", (text, expected) => {
    expect(normaliseHeadingText(text)).toBe(expected);
  });

  it.each([
    ["Joe's bar.  -- back room;", "JOE'S BAR - BACK ROOM"],
    ["jean-paul's car", "JEAN-PAUL'S CAR"],
    ["  --  ", ""],
  ])("locationKeyOf(%j)", (name, expected) => {
    expect(locationKeyOf(name)).toBe(expected);
  });
});

describe("groupScenesByLocation", () => {
  const scene = (sceneNo: number, heading: string): SceneEntry => ({
    sceneNo,
    heading,
    anchor: `scene-${sceneNo}`,
    lineNumber: sceneNo * 10,
  });

  it("gathers scenes by location key and sets aside headings without a place", () => {
    const breakdown = groupScenesByLocation([
      scene(1, "INT. OFFICE - DAY"),
      scene(2, "KITCHEN - NIGHT"),
      scene(3, "int. office - night"),
      scene(4, "INT. - NIGHT"),
      scene(5, "EXT. OFFICE - DAY"),
    ]);
    expect(breakdown.sceneCount).toBe(5);
    expect(breakdown.locations).toEqual([
      {
        key: "OFFICE",
        name: "OFFICE",
        settings: ["INT", "EXT"],
        timesOfDay: ["DAY", "NIGHT"],
        scenes: [
          { sceneNo: 1, heading: "INT. OFFICE - DAY", lineNumber: 10, setting: "INT", timeOfDay: "DAY" },
          { sceneNo: 3, heading: "int. office - night", lineNumber: 30, setting: "INT", timeOfDay: "NIGHT" },
          { sceneNo: 5, heading: "EXT. OFFICE - DAY", lineNumber: 50, setting: "EXT", timeOfDay: "DAY" },
        ],
      },
    ]);
    expect(breakdown.otherHeadings.map((row) => [row.sceneNo, row.setting, row.timeOfDay])).toEqual([
      [2, null, "NIGHT"],
      [4, "INT", "NIGHT"],
    ]);
  });
});
