/**
 * The sprint countdown as pure transitions over a plain state record. The end is a wall-clock time, so a
 * hidden or throttled page still ends on time: every tick measures against the end instead of counting.
 */

export type SprintPhase = "idle" | "running" | "paused" | "done";

export const DEFAULT_SPRINT_MINUTES = 15;
export const MAX_SPRINT_MINUTES = 180;
export const SPRINT_TICK_MS = 250;

export interface SprintClock {
  durationMinutes: number;
  durationText: string;
  remainingMs: number;
  endAt: number | null;
  running: boolean;
  started: boolean;
  done: boolean;
}

export const initialSprintClock = (): SprintClock => ({
  durationMinutes: DEFAULT_SPRINT_MINUTES,
  durationText: String(DEFAULT_SPRINT_MINUTES),
  remainingMs: DEFAULT_SPRINT_MINUTES * 60_000,
  endAt: null,
  running: false,
  started: false,
  done: false,
});

/** What the duration field keeps while the writer types: digits only. */
export const durationDigits = (typed: string): string => typed.replace(/[^0-9]/g, "");

/** The duration a committed field text stands for: a whole number of minutes from 1 to 180. */
export function clampSprintMinutes(text: string): number {
  const value = Number.parseInt(text, 10);
  if (!Number.isFinite(value) || value < 1) return 1;
  return Math.min(MAX_SPRINT_MINUTES, value);
}

/** Leaving the field: the text becomes a duration; while not running the countdown starts over from it. */
export function commitDuration(clock: SprintClock, text: string): SprintClock {
  const minutes = clampSprintMinutes(text);
  const next = { ...clock, durationMinutes: minutes, durationText: String(minutes) };
  if (!clock.running) next.remainingMs = minutes * 60_000;
  return next;
}

export function startSprint(clock: SprintClock, now: number): SprintClock {
  if (clock.running) return clock;
  const runMs = clock.remainingMs > 0 ? clock.remainingMs : Math.max(1, clock.durationMinutes) * 60_000;
  return { ...clock, remainingMs: runMs, endAt: now + runMs, done: false, started: true, running: true };
}

/** The end of a sprint: nothing left, celebrating. */
export function completeSprint(clock: SprintClock): SprintClock {
  return { ...clock, remainingMs: 0, endAt: null, running: false, done: true };
}

export type SprintStep = { clock: SprintClock; completed: boolean };

/** A tick while running: the time left, or the end when none is. */
export function tickSprint(clock: SprintClock, now: number): SprintStep {
  if (!clock.running || clock.endAt === null) return { clock, completed: false };
  const left = clock.endAt - now;
  if (left > 0) return { clock: { ...clock, remainingMs: left }, completed: false };
  return { clock: completeSprint(clock), completed: true };
}

/** Pausing with nothing left completes the sprint instead. */
export function pauseSprint(clock: SprintClock, now: number): SprintStep {
  if (!clock.running || clock.endAt === null) return { clock, completed: false };
  const left = clock.endAt - now;
  if (left <= 0) return { clock: completeSprint(clock), completed: true };
  return { clock: { ...clock, remainingMs: left, endAt: null, running: false }, completed: false };
}

export function resetSprint(clock: SprintClock): SprintClock {
  return { ...clock, running: false, endAt: null, done: false, started: false, remainingMs: clock.durationMinutes * 60_000 };
}

/** After the celebration the panel is back where it started. */
export function endCelebration(clock: SprintClock): SprintClock {
  return { ...clock, done: false, started: false, remainingMs: clock.durationMinutes * 60_000 };
}

export function sprintPhase(clock: SprintClock): SprintPhase {
  if (clock.done) return "done";
  if (clock.running) return "running";
  if (clock.started) return "paused";
  return "idle";
}

export const remainingSeconds = (remainingMs: number): number => Math.ceil(remainingMs / 1000);

/** Time left handed to a drawing: 1 until the sprint starts. */
export function sprintFraction(clock: SprintClock): number {
  if (!clock.started) return 1;
  return clock.remainingMs / (clock.durationMinutes * 60_000);
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

/** ‘15:00’, ‘00:09’, ‘180:00’. */
export function formatSprintTime(seconds: number): string {
  return `${twoDigits(Math.floor(seconds / 60))}:${twoDigits(seconds % 60)}`;
}

export type SprintHeat = "calm" | "hot" | "critical";

export function sprintHeat(seconds: number): SprintHeat {
  if (seconds <= 10) return "critical";
  if (seconds <= 60) return "hot";
  return "calm";
}

/** A drawing's heat: only a running sprint heats up. */
export const drawingHeat = (phase: SprintPhase, seconds: number): SprintHeat =>
  phase === "running" ? sprintHeat(seconds) : "calm";

/** The wobble period at heat "critical", as the style value ‘0.64s’. */
export const sprintWobble = (seconds: number): string => `${(0.14 + 0.05 * Math.max(0, seconds)).toFixed(2)}s`;
