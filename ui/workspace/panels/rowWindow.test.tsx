import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import type { SceneEntry } from "../../screenplay";
import { DRAW_ALL_UP_TO_ROWS, rowWindow } from "./rowWindow";
import { SceneList } from "./SceneList";
import { runnerCaughtUp } from "../../../tools/page-tests/runnerTurns";

afterEach(cleanup);

describe("rowWindow", () => {
  test.each([
    ["a short list: every row", 400, 5000, 600, 30, { first: 0, end: 400, before: 0, after: 0 }],
    ["at the top", 10_000, 0, 600, 30, { first: 0, end: 50, before: 0, after: 9950 * 30 }],
    ["in the middle", 10_000, 30_000, 600, 30, { first: 970, end: 1050, before: 970 * 30, after: 8950 * 30 }],
    ["at the end", 10_000, 300_000, 600, 30, { first: 9970, end: 10_000, before: 9970 * 30, after: 0 }],
    ["scrolled past the end (a list that just shrank)", 1_000, 900_000, 600, 30, { first: 999, end: 1_000, before: 999 * 30, after: 0 }],
    ["nothing laid out: guessed sizes", 10_000, 0, 0, 0, { first: 0, end: 70, before: 0, after: 9930 * 30 }],
  ])("%s", (_, count, scrollTop, viewPx, rowPx, expected) => {
    expect(rowWindow(count, scrollTop, viewPx, rowPx)).toEqual(expected);
  });
});

describe("a scene list of a script at the size limit", () => {
  const scenes: SceneEntry[] = Array.from({ length: 32_000 }, (_, i) => ({
    sceneNo: i + 1,
    heading: `INT. ROOM ${i + 1} - DAY`,
    anchor: "",
    lineNumber: i * 30,
  }));

  test("draws the rows in view, follows the scroll, and a drawn row picks its own scene", () => {
    const onScenePick = vi.fn();
    render(<SceneList scenes={scenes} activeSceneNo={16_001} onScenePick={onScenePick} readText={() => ""} />);
    const list = screen.getByRole("navigation", { name: "Scenes" });
    const rows = () => within(list).getAllByRole("listitem");
    expect(rows().length).toBeLessThanOrEqual(100);
    expect(rows()[0].getAttribute("aria-posinset")).toBe("1");
    expect(rows()[0].getAttribute("aria-setsize")).toBe("32000");

    Object.defineProperty(list, "scrollTop", { value: 15_999 * 30, configurable: true });
    fireEvent.scroll(list);
    expect(rows().length).toBeLessThanOrEqual(100);
    const current = within(list).getByRole("button", { name: /ROOM 16001 - DAY$/, current: true });
    fireEvent.click(current);
    expect(onScenePick).toHaveBeenCalledWith(16_001);
    expect(list.querySelector("ol")!.style.paddingTop).not.toBe("0px");
  });

  test("a list of up to the drawing bound draws every row", async () => {
    await runnerCaughtUp();
    render(<SceneList scenes={scenes.slice(0, DRAW_ALL_UP_TO_ROWS)} activeSceneNo={null} onScenePick={() => {}} readText={() => ""} />);
    expect(screen.getAllByRole("listitem")).toHaveLength(DRAW_ALL_UP_TO_ROWS);
  });
});
