import { describe, expect, it } from "vitest";
import {
  clampSprintMinutes,
  commitDuration,
  durationDigits,
  formatSprintTime,
  initialSprintClock,
  pauseSprint,
  remainingSeconds,
  resetSprint,
  sprintFraction,
  sprintHeat,
  sprintPhase,
  sprintWobble,
  startSprint,
  tickSprint,
  endCelebration,
  drawingHeat,
} from "./sprintClock";

describe("sprint duration", () => {
  it.each([
    ["15", 15],
    ["999", 180],
    ["180", 180],
    ["181", 180],
    ["", 1],
    ["0", 1],
    ["1", 1],
    ["007", 7],
  ])("the field text %j commits as %i minutes", (text, minutes) => {
    const clock = commitDuration(initialSprintClock(), text);
    expect([clock.durationMinutes, clock.durationText, clock.remainingMs]).toEqual([minutes, String(minutes), minutes * 60_000]);
  });

  it.each([
    ["12a", "12"],
    ["1 5", "15"],
    ["-3", "3"],
    ["٣", ""],
  ])("typing %j keeps %j", (typed, kept) => expect(durationDigits(typed)).toBe(kept));

  it("a text that is no number reads as one minute", () => expect(clampSprintMinutes("abc")).toBe(1));
});

describe("heat and wobble", () => {
  it.each([
    [61, "calm"],
    [60, "hot"],
    [11, "hot"],
    [10, "critical"],
    [0, "critical"],
  ])("%i s left is %s", (seconds, heat) => expect(sprintHeat(seconds)).toBe(heat));

  it.each([
    [10, "0.64s"],
    [0, "0.14s"],
    [-2, "0.14s"],
    [3, "0.29s"],
  ])("the wobble period at %i s is %s", (seconds, period) => expect(sprintWobble(seconds)).toBe(period));

  it("only a running sprint heats up a drawing", () => {
    expect(["idle", "running", "paused", "done"].map((phase) => drawingHeat(phase as never, 5))).toEqual(["calm", "critical", "calm", "calm"]);
  });
});

describe("time text", () => {
  it.each([
    [900, "15:00"],
    [9, "00:09"],
    [10800, "180:00"],
    [61, "01:01"],
  ])("%i s shows %s", (seconds, text) => expect(formatSprintTime(seconds)).toBe(text));

  it("rounds the time left up to whole seconds", () => expect([remainingSeconds(59_001), remainingSeconds(60_000), remainingSeconds(1)]).toEqual([60, 60, 1]));
});

describe("countdown", () => {
  const oneMinute = () => commitDuration(initialSprintClock(), "1");

  it("runs against the wall clock: a late tick still ends on time", () => {
    const running = startSprint(oneMinute(), 1_000);
    expect(tickSprint(running, 31_000)).toEqual({ clock: { ...running, remainingMs: 30_000 }, completed: false });
    const late = tickSprint(running, 500_000);
    expect(late.completed).toBe(true);
    expect(sprintPhase(late.clock)).toBe("done");
    expect(late.clock.remainingMs).toBe(0);
  });

  it("pauses with the time left and resumes from it", () => {
    const paused = pauseSprint(startSprint(oneMinute(), 0), 20_000).clock;
    expect([sprintPhase(paused), paused.remainingMs, paused.endAt]).toEqual(["paused", 40_000, null]);
    const resumed = startSprint(paused, 100_000);
    expect([sprintPhase(resumed), resumed.endAt]).toEqual(["running", 140_000]);
  });

  it("pausing with nothing left completes the sprint instead", () => {
    const step = pauseSprint(startSprint(oneMinute(), 0), 60_000);
    expect(step.completed).toBe(true);
    expect(sprintPhase(step.clock)).toBe("done");
  });

  it("after the celebration a new start runs the full length again", () => {
    const ended = tickSprint(startSprint(oneMinute(), 0), 60_000).clock;
    const idle = endCelebration(ended);
    expect([sprintPhase(idle), idle.remainingMs, sprintFraction(idle)]).toEqual(["idle", 60_000, 1]);
    expect(startSprint(idle, 5).endAt).toBe(60_005);
    expect(startSprint({ ...ended, done: false }, 5).remainingMs).toBe(60_000);
  });

  it("reset goes back to idle with the whole duration", () => {
    const reset = resetSprint(pauseSprint(startSprint(oneMinute(), 0), 10_000).clock);
    expect([sprintPhase(reset), reset.remainingMs]).toEqual(["idle", 60_000]);
  });

  it("hands the drawings the share of time left", () => {
    const clock = tickSprint(startSprint(commitDuration(initialSprintClock(), "2"), 0), 30_000).clock;
    expect(sprintFraction(clock)).toBe(0.75);
  });
});
