import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { WriterEnvironmentProvider, type WriterEnvironment } from "../../preferences/environment";
import type { PreferenceStore } from "../../preferences/preferences";
import { loadSprintDrawings, SPRINT_STYLE_KEY } from "./appearances";
import { SprintTimer } from "./SprintTimer";

function memoryStore(initial: Record<string, string> = {}): PreferenceStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return { data, read: (k) => data.get(k) ?? null, write: (k, v) => void data.set(k, v) };
}

function mount(environment: WriterEnvironment = { preferences: memoryStore() }) {
  return render(
    <WriterEnvironmentProvider value={environment}>
      <SprintTimer />
    </WriterEnvironmentProvider>,
  );
}

const panel = () => screen.getByTestId("sprint-timer");
const live = () => screen.getByTestId("sprint-live").textContent;
const click = (title: string) => fireEvent.click(screen.getByTitle(title));
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const overlay = (id: string) => document.body.querySelector(`[data-testid="${id}"]`);

function setDuration(text: string) {
  const field = screen.getByLabelText("Sprint duration in minutes");
  fireEvent.change(field, { target: { value: text } });
  fireEvent.blur(field);
}

function reducedMotion(on: boolean) {
  vi.spyOn(window, "matchMedia").mockImplementation(
    (query: string) =>
      ({ matches: on && query === "(prefers-reduced-motion: reduce)", media: query, addEventListener() {}, removeEventListener() {} }) as unknown as MediaQueryList,
  );
}

// The drawings load after the page's first paint; here they are there from the start.
beforeAll(() => loadSprintDrawings());
beforeEach(() => {
  vi.useFakeTimers();
  reducedMotion(false);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the sprint panel", () => {
  it("a one-minute sprint counts down, says Done! and Sprint complete, and is idle again 4 s later", () => {
    mount();
    expect(panel().dataset.timerStyle).toBe("classic");
    setDuration("1");
    click("Start sprint");
    expect(screen.getByTestId("sprint-time").textContent).toBe("01:00");
    expect(screen.getByTitle("Start sprint")).toHaveProperty("disabled", true);
    advance(50_000);
    expect(screen.getByTestId("sprint-time").textContent).toBe("00:10");
    advance(10_000);
    expect(panel().dataset.phase).toBe("done");
    expect(panel().textContent).toContain("Done!");
    expect(live()).toBe("Sprint complete");
    expect(screen.queryByTitle("Start sprint")).toBeNull();
    advance(3_999);
    expect(panel().dataset.phase).toBe("done");
    advance(1);
    expect(panel().dataset.phase).toBe("idle");
    expect(live()).toBe("");
    expect((screen.getByLabelText("Sprint duration in minutes") as HTMLInputElement).value).toBe("1");
  });

  it.each([
    ["12a", "12", "12:00"],
    ["999", "180", "180:00"],
    ["", "1", "01:00"],
    ["0", "1", "01:00"],
  ])("the duration field: %j becomes %s minutes", (typed, kept, time) => {
    mount();
    setDuration(typed);
    expect((screen.getByLabelText("Sprint duration in minutes") as HTMLInputElement).value).toBe(kept);
    click("Start sprint");
    expect(screen.getByTestId("sprint-time").textContent).toBe(time);
  });

  it("pauses, resumes from the time left, and resets to the whole duration", () => {
    mount();
    setDuration("2");
    click("Start sprint");
    advance(30_000);
    click("Pause sprint");
    expect(panel().dataset.phase).toBe("paused");
    advance(60_000);
    expect(screen.getByTestId("sprint-time").textContent).toBe("01:30");
    click("Start sprint");
    advance(1_000);
    expect(screen.getByTestId("sprint-time").textContent).toBe("01:29");
    click("Reset sprint");
    expect(panel().dataset.phase).toBe("idle");
  });

  it("pausing when the time is already up completes the sprint", () => {
    mount();
    setDuration("1");
    click("Start sprint");
    vi.setSystemTime(Date.now() + 60_000);
    click("Pause sprint");
    expect(panel().dataset.phase).toBe("done");
    expect(live()).toBe("Sprint complete");
  });

  it("leaves no timer running after the panel closes", () => {
    const { unmount } = mount({ preferences: memoryStore({ [SPRINT_STYLE_KEY]: "popcorn" }) });
    setDuration("1");
    click("Start sprint");
    advance(59_000);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("appearances", () => {
  it.each([
    [undefined, "classic"],
    ["talent", "talent"],
    ["bomb", "classic"],
    ["FUSE", "classic"],
  ])("a stored %j shows %s", (stored, style) => {
    mount({ preferences: memoryStore(stored === undefined ? {} : { [SPRINT_STYLE_KEY]: stored }) });
    expect(panel().dataset.timerStyle).toBe(style);
  });

  it("the switch button goes through the four appearances, stores each and reports it", () => {
    const store = memoryStore();
    const trackFeature = vi.fn();
    mount({ preferences: store, trackFeature });
    const seen = [];
    for (let i = 0; i < 4; i++) {
      click("Switch timer appearance");
      seen.push([panel().dataset.timerStyle, store.data.get(SPRINT_STYLE_KEY)]);
    }
    expect(seen).toEqual([["fuse", "fuse"], ["popcorn", "popcorn"], ["talent", "talent"], ["classic", "classic"]]);
    expect(trackFeature.mock.calls[0]).toEqual(["sprint_timer_style", { style: "fuse" }]);
  });

  it("a failing usage hook only warns; failing storage keeps the switch for this page", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const broken: PreferenceStore = {
      read: () => {
        throw new Error("disabled");
      },
      write: () => {
        throw new Error("disabled");
      },
    };
    mount({ preferences: broken, trackFeature: () => { throw new Error("offline"); } });
    expect(panel().dataset.timerStyle).toBe("classic");
    click("Switch timer appearance");
    expect(panel().dataset.timerStyle).toBe("fuse");
    expect(warn.mock.calls.map((c) => c[0])).toEqual(["writer: preference storage failed", "writer: feature tracking failed"]);
  });
});

describe("celebrations", () => {
  function runFuse(store = memoryStore({ [SPRINT_STYLE_KEY]: "fuse" })) {
    mount({ preferences: store });
    setDuration("1");
    click("Start sprint");
    advance(60_000);
  }

  it("the fuse blows up with Boom! and confetti that is gone after 2.2 s", () => {
    runFuse();
    expect(panel().textContent).toContain("Boom!");
    expect(screen.getByTestId("sprint-fuse-bomb").dataset.state).toBe("exploded");
    expect(overlay("sprint-confetti")).not.toBeNull();
    expect(overlay("sprint-confetti")!.getAttribute("aria-hidden")).toBe("true");
    advance(2_199);
    expect(overlay("sprint-confetti")).not.toBeNull();
    advance(1);
    expect(overlay("sprint-confetti")).toBeNull();
  });

  it("with reduced motion the fuse shows its label and end state and no canvas", () => {
    reducedMotion(true);
    runFuse();
    expect(panel().textContent).toContain("Boom!");
    expect(document.querySelector("canvas")).toBeNull();
  });

  it("a sprint that ends in a hidden window is celebrated when the window shows again", () => {
    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    runFuse();
    expect(overlay("sprint-confetti")).toBeNull();
    advance(5_000);
    expect(panel().dataset.phase).toBe("idle");
    hidden.mockReturnValue(false);
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(overlay("sprint-confetti")).not.toBeNull();
  });

  it("popcorn fills the pot, stops popping when paused and is full when done", () => {
    // Pop waits are random: a fixed draw makes a pop in flight at the probe time certain.
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    mount({ preferences: memoryStore({ [SPRINT_STYLE_KEY]: "popcorn" }) });
    setDuration("1");
    click("Start sprint");
    advance(55_000);
    const pot = () => screen.getByTestId("sprint-popcorn-pot");
    expect(Number(pot().dataset.pops)).toBeGreaterThan(0);
    expect(pot().dataset.heat).toBe("critical");
    expect(pot().style.getPropertyValue("--sprint-wobble")).toBe("0.39s");
    click("Pause sprint");
    expect([pot().dataset.pops, pot().querySelectorAll(".sprint-popcorn-steam-right").length]).toEqual(["0", 0]);
    click("Start sprint");
    advance(5_000);
    expect([pot().dataset.heap, panel().textContent]).toEqual(["16", expect.stringContaining("Pop!")]);
  });

  it("talent: the call to set only on a start from idle, then the scene card's stages", () => {
    mount({ preferences: memoryStore({ [SPRINT_STYLE_KEY]: "talent" }) });
    setDuration("1");
    click("Start sprint");
    expect(overlay("sprint-talent-callout")?.textContent).toBe("Please send talent to set!");
    advance(2_600);
    expect(overlay("sprint-talent-callout")).toBeNull();
    click("Pause sprint");
    expect(screen.getByTestId("sprint-talent-man").querySelector(".sprint-rig--phone")).not.toBeNull();
    click("Start sprint");
    expect(overlay("sprint-talent-callout")).toBeNull();
    // Resumed 2.6 s in with 57.4 s left: the tick at 57.5 s ends it.
    advance(57_500);
    expect(panel().textContent).toContain("Action!");
    const stages: (string | undefined)[] = [];
    for (const step of [1_799, 1, 1_200, 4_000, 1_000, 400]) {
      advance(step);
      stages.push((overlay("sprint-talent-scene")?.firstElementChild as HTMLElement | null)?.dataset.stage);
    }
    expect(stages).toEqual([undefined, "title", "scene", "cut", "out", undefined]);
    expect(panel().dataset.phase).toBe("done");
    advance(600);
    expect(panel().dataset.phase).toBe("idle");
  });

  it("talent with reduced motion shows the still card from 1.8 s for 5 s", () => {
    reducedMotion(true);
    mount({ preferences: memoryStore({ [SPRINT_STYLE_KEY]: "talent" }) });
    setDuration("1");
    click("Start sprint");
    advance(60_000);
    advance(1_800);
    const card = overlay("sprint-talent-scene")!.firstElementChild as HTMLElement;
    expect(card.className).toContain("is-still");
    expect(card.textContent).toContain("That's a wrap.");
    advance(4_999);
    expect(overlay("sprint-talent-scene")).not.toBeNull();
    advance(1);
    expect(overlay("sprint-talent-scene")).toBeNull();
  });
});
