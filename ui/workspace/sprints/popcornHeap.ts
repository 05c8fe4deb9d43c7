/** The popcorn pot's heap, lid and flying pops as plain numbers. */
import type { SprintHeat, SprintPhase } from "./sprintClock";

/** Puff positions in filling order. */
export const HEAP_PUFFS: ReadonlyArray<readonly [number, number]> = [
  [31, 11.2], [35, 11.4], [27, 11.4], [39, 11.6], [23, 11.6], [42.5, 12], [33, 8.6], [29, 8.8],
  [37, 8.8], [25.5, 9.4], [40.5, 9.4], [31, 6.2], [35, 6.4], [27.5, 6.8], [33, 3.9], [29.5, 4.4],
];

export const PUFF_RADIUS = 2.1;
export const MAX_FLYING_POPS = 6;
export const POP_FLIGHT_MS = 750;

export function heapProgress(phase: SprintPhase, fraction: number): number {
  if (phase === "idle") return 0;
  if (phase === "done") return 1;
  return 1 - fraction;
}

export const heapCount = (progress: number): number =>
  Math.round(Math.min(1, Math.max(0, progress)) * HEAP_PUFFS.length);

/** How far the lid rides up on the heap, in px (negative is upwards). */
export function lidLift(count: number): number {
  if (count <= 0) return 0;
  const top = Math.min(...HEAP_PUFFS.slice(0, count).map(([, y]) => y));
  return Math.min(0, Math.max(-9.5, top - PUFF_RADIUS - 12.9 + 0.4));
}

const POP_WAIT: Record<SprintHeat, [number, number]> = {
  critical: [90, 240],
  hot: [500, 1100],
  calm: [2500, 5500],
};

/** The wait before the next pop, from a random number in [0, 1). */
export function popWait(heat: SprintHeat, random: number): number {
  const [min, max] = POP_WAIT[heat];
  return min + random * (max - min);
}

export interface FlyingPop {
  id: number;
  x: number;
  dx: number;
}

export function makePop(id: number, random: () => number): FlyingPop {
  const x = 26 + random() * 12;
  const size = 5 + random() * 9;
  return { id, x, dx: random() < 0.5 ? -size : size };
}

/** Steam shows once the pot is on: always the left wisp, the right one unless paused. */
export function steamWisps(phase: SprintPhase, heat: SprintHeat): { left: boolean; right: boolean } {
  const on = phase !== "idle" && (heat !== "calm" || phase !== "running");
  return { left: on, right: on && phase !== "paused" };
}
