/** The film set's two figures: where they stand and how they walk. */
import type { SprintHeat, SprintPhase } from "./sprintClock";

export type Gait = "still" | "stroll" | "jog" | "run";

export const MARK_X = 48.5;
const WOMAN_START = 2;
const MAN_START = 9;
const WALK = 43;

export function walked(phase: SprintPhase, fraction: number): number {
  if (phase === "idle") return 0;
  if (phase === "done") return 1;
  return 1 - fraction;
}

export const talentPositions = (w: number): { woman: number; man: number } => ({
  woman: WOMAN_START + WALK * w,
  man: MAN_START + WALK * w,
});

export function gait(phase: SprintPhase, heat: SprintHeat): Gait {
  if (phase !== "running") return "still";
  if (heat === "critical") return "run";
  if (heat === "hot") return "jog";
  return "stroll";
}

/** The callout's centre: under the set, kept 110 px inside the window. */
export const calloutX = (boxCentre: number, windowWidth: number): number =>
  Math.min(windowWidth - 110, Math.max(110, boxCentre));
