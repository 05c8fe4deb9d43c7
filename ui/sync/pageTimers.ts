import { clampTimerDelay } from "../account/useAccount";

export type TimerHandle = unknown;
export type SetTimer = (callback: () => void, ms: number) => TimerHandle;
export type ClearTimer = (handle: TimerHandle) => void;

/** The page's timeouts, with every delay kept within what a browser timer holds (longer ones fire at once). */
export const pageSetTimer: SetTimer = (callback, ms) => setTimeout(callback, clampTimerDelay(ms));
export const pageClearTimer: ClearTimer = (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>);
