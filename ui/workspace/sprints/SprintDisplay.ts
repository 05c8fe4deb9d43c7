import type { CSSProperties } from "react";
import { sprintWobble, type SprintHeat, type SprintPhase } from "./sprintClock";

/** What the panel hands a timer drawing. */
export interface SprintDisplayProps {
  phase: SprintPhase;
  /** Time left ÷ the sprint's length; 1 before the start. */
  fraction: number;
  endAt: number | null;
  totalMs: number;
  remainingSeconds: number;
}

/** The style a drawing carries at heat "critical": its wobble period. */
export const wobbleStyle = (heat: SprintHeat, seconds: number): CSSProperties | undefined =>
  heat === "critical" ? ({ "--sprint-wobble": sprintWobble(seconds) } as CSSProperties) : undefined;
