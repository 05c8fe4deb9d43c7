/** The longest delay a browser timer holds; longer ones would fire at once. */
export const LONGEST_TIMER_MS = 2_147_483_647;

export type TimerHandle = unknown;
export type SetTimer = (callback: () => void, ms: number) => TimerHandle;
export type ClearTimer = (handle: TimerHandle) => void;

export const pageSetTimer: SetTimer = (callback, ms) =>
  setTimeout(callback, Math.min(LONGEST_TIMER_MS, Math.max(0, Number.isFinite(ms) ? ms : LONGEST_TIMER_MS)));
export const pageClearTimer: ClearTimer = (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>);
