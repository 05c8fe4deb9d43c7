import { describe, expect, it } from "vitest";
import { autosaveStatus } from "./autosaveStatus";
import { recoverQuestion } from "./recoverQuestion";
import { scriptTitle } from "../screenplay/scriptTitle";
import { windowTitle } from "./windowTitle";

describe("scriptTitle", () => {
  it.each([
    ["Pilot.FOUNTAIN", "Pilot"],
    ["draft.spmd", "draft"],
    ["notes.txt", "notes"],
    [".txt", ".txt"],
    ["notes.md", "notes.md"],
    ["a.fountain.fountain", "a.fountain"],
    ["", "Untitled"],
    [null, "Untitled"],
  ])("%s -> %s", (name, title) => expect(scriptTitle(name)).toBe(title));
});

describe("windowTitle", () => {
  it.each([
    ["Pilot", true, "\u2022 Pilot \u2014 QuillFrame Writer"],
    ["Pilot", false, "Pilot \u2014 QuillFrame Writer"],
    ["Untitled", false, "Untitled \u2014 QuillFrame Writer"],
  ])("%s dirty=%s", (title, dirty, expected) => expect(windowTitle(title, dirty)).toBe(expected));
});

describe("autosaveStatus", () => {
  const file = { path: "/p", name: "p", modifiedMs: Date.UTC(2026, 0, 2) };
  it.each([
    ["error wins", file, true, { kind: "error", message: "m" }, { status: "error", errorMessage: "m", resourceLabel: "Script" }],
    ["saving", file, true, { kind: "saving" }, { status: "saving", resourceLabel: "Script" }],
    ["file, dirty", file, true, { kind: "idle" }, { status: "unsaved", resourceLabel: "Changes" }],
    ["file, clean, saved now", file, false, { kind: "saved", at: "T" }, { status: "saved", lastSavedAt: "T", resourceLabel: "Script" }],
    ["file, clean, never saved in this run", file, false, { kind: "idle" }, { status: "saved", lastSavedAt: "2026-01-02T00:00:00.000Z", resourceLabel: "Script" }],
    ["no file", null, false, { kind: "idle" }, { status: "unsaved", resourceLabel: "Script" }],
    // Beyond what a date can hold (a file dated 9,000,000,000,000 s after 1970): saved, with no time.
    ["file dated beyond any date", { ...file, modifiedMs: 9e15 }, false, { kind: "idle" }, { status: "saved", resourceLabel: "Script" }],
    ["file dated at the last date", { ...file, modifiedMs: 8.64e15 }, false, { kind: "idle" }, { status: "saved", lastSavedAt: "+275760-09-13T00:00:00.000Z", resourceLabel: "Script" }],
  ] as const)("%s", (_label, f, dirty, state, expected) => expect(autosaveStatus(f, dirty, state)).toEqual(expected));
});

describe("recoverQuestion", () => {
  it("names the script between curly quotes, or a new script", () => {
    const when = new Date(5).toLocaleString();
    expect(recoverQuestion({ contents: "", path: "/p", name: "pilot.fountain", baseModifiedMs: 1, savedAtMs: 5 })).toBe(
      `QuillFrame Writer closed with unsaved changes to \u201cpilot.fountain\u201d (last kept ${when}). Recover them?`,
    );
    expect(recoverQuestion({ contents: "", path: null, name: null, baseModifiedMs: null, savedAtMs: 5 })).toContain(
      "unsaved changes to a new script (last kept",
    );
  });

  it("says the time is unknown when no date can hold it", () => {
    expect(recoverQuestion({ contents: "", path: null, name: null, baseModifiedMs: null, savedAtMs: 9e15 })).toBe(
      "QuillFrame Writer closed with unsaved changes to a new script (last kept at an unknown time). Recover them?",
    );
  });
});
