import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { parseScreenplay, type SceneEntry } from "../../screenplay";
import { findSceneText } from "./sceneText";
import { SceneList } from "./SceneList";

const SCRIPT = [
  "INT. KITCHEN - NIGHT",
  "",
  "Mary opens the fridge.",
  "",
  "EXT. STREET - DAY",
  "",
  "A car passes.",
  "",
  "INT. KITCHEN - NIGHT",
  "",
  "Mary again.",
  "",
  "",
  "   ",
].join("\n");

const scene = (sceneNo: number, heading: string): SceneEntry => ({ sceneNo, heading, anchor: "", lineNumber: 0 });

describe("findSceneText", () => {
  test.each<[string, string, SceneEntry, number, string]>([
    ["the same scene", SCRIPT, scene(2, "EXT. STREET - DAY"), 1, "EXT. STREET - DAY\n\nA car passes."],
    ["the last scene, up to the end without trailing blank lines", SCRIPT, scene(3, "INT. KITCHEN - NIGHT"), 2, "INT. KITCHEN - NIGHT\n\nMary again."],
    // The list still shows the kitchen as scene 4 at row 3: the nearest kitchen scene is the one at row 2.
    ["a moved scene: the nearest scene with its heading", SCRIPT, scene(4, "INT. KITCHEN - NIGHT"), 3, "INT. KITCHEN - NIGHT\n\nMary again."],
    ["a tie between two scenes with the heading: the earlier", SCRIPT, scene(9, "INT. KITCHEN - NIGHT"), 1, "INT. KITCHEN - NIGHT\n\nMary opens the fridge."],
    ["a heading no longer in the script: the scene at the row", SCRIPT, scene(2, "EXT. BEACH - DAY"), 1, "EXT. STREET - DAY\n\nA car passes."],
    ["Windows line breaks", "INT. A - DAY\r\n\r\nOne.\r\n\r\nINT. B - DAY\r\n\r\nTwo.\r\n", scene(1, "INT. A - DAY"), 0, "INT. A - DAY\n\nOne."],
    ["a script without scenes", "Just action.", scene(1, "INT. A - DAY"), 0, ""],
  ])("%s", (_, text, row, index, expected) => {
    expect(findSceneText(text, row, index)).toBe(expected);
  });
});

describe("SceneList copy button", () => {
  const scenes = parseScreenplay(SCRIPT).scenes;
  const writeText = vi.fn<(text: string) => Promise<void>>();

  beforeEach(() => {
    vi.useFakeTimers();
    writeText.mockReset().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  const renderList = (text = SCRIPT) =>
    render(<SceneList scenes={scenes} activeSceneNo={2} onScenePick={() => {}} readText={() => text} />);

  test("copies the scene's text, marks every row of that scene for 2 seconds, then shows the copy button again", async () => {
    renderList();
    const button = screen.getByRole("button", { name: "Copy scene 2: EXT. STREET - DAY" });
    expect(button.title).toBe("Copy scene");
    expect(button.querySelector("[data-icon=copy]")).not.toBeNull();
    await act(async () => fireEvent.click(button));
    expect(writeText).toHaveBeenCalledWith("EXT. STREET - DAY\n\nA car passes.");
    const copied = screen.getByRole("button", { name: "Copied scene 2" });
    expect([copied.title, copied.className.includes("is-copied"), copied.querySelector("[data-icon=check]") !== null]).toEqual(["Copied", true, true]);
    act(() => vi.advanceTimersByTime(1999));
    expect(screen.queryByRole("button", { name: "Copied scene 2" })).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole("button", { name: "Copy scene 2: EXT. STREET - DAY" })).not.toBeNull();
  });

  test.each<[string, () => void]>([
    ["no clipboard writer", () => Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true })],
    ["a refused write", () => writeText.mockRejectedValue(new Error("NotAllowedError"))],
  ])("%s marks the row 'Could not copy scene <n>' for 2 seconds", async (_, arrange) => {
    arrange();
    renderList();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy scene 1: INT. KITCHEN - NIGHT" })));
    const failed = screen.getByRole("button", { name: "Could not copy scene 1" });
    expect([failed.title, failed.querySelector("[data-icon=warning]") !== null]).toEqual(["Copy failed", true]);
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.queryByRole("button", { name: "Could not copy scene 1" })).toBeNull();
  });

  test("an empty scene text is not written: the row reports the failure", async () => {
    renderList("");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy scene 1: INT. KITCHEN - NIGHT" })));
    expect(writeText).not.toHaveBeenCalled();
    expect(screen.queryByRole("button", { name: "Could not copy scene 1" })).not.toBeNull();
  });

  test("the list is a navigation region with the active scene marked current; a row picks its scene", () => {
    const onScenePick = vi.fn();
    render(<SceneList scenes={scenes} activeSceneNo={2} onScenePick={onScenePick} readText={() => SCRIPT} />);
    expect(screen.getByRole("navigation", { name: "Scenes" })).not.toBeNull();
    const current = document.querySelectorAll("[aria-current=true]");
    expect([...current].map((el) => el.textContent)).toEqual(["2EXT. STREET - DAY"]);
    fireEvent.click(current[0]);
    expect(onScenePick).toHaveBeenCalledWith(2);
  });
});
