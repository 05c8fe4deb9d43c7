import type { SprintPhase } from "./sprintClock";

/** What the panel hands a timer drawing. */
export interface SprintDisplayProps {
  phase: SprintPhase;
  /** Time left ÷ the sprint's length; 1 before the start. */
  fraction: number;
  endAt: number | null;
  totalMs: number;
  remainingSeconds: number;
}
