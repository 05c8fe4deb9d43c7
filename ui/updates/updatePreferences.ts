import {
  localPreferenceStore,
  readBooleanPreference,
  writeBooleanPreference,
  type BooleanPreference,
  type PreferenceStore,
} from "../preferences/preferences";

/** Automatic update checks, on unless the writer turned them off. */
export const UPDATE_CHECK_PREFERENCE: BooleanPreference = { key: "quillframe:writer:update-check", defaultValue: true };
/** The time of the last check that got an answer, in milliseconds since 1970, as decimal text. */
export const UPDATE_LAST_CHECK_KEY = "quillframe:writer:update-last-check";

export const FIRST_UPDATE_CHECK_DELAY_MS = 10_000;
export const UPDATE_DUE_CHECK_INTERVAL_MS = 3_600_000;
export const UPDATE_CHECK_INTERVAL_MS = 86_400_000;

export function readAutoCheck(store: PreferenceStore = localPreferenceStore): boolean {
  return readBooleanPreference(UPDATE_CHECK_PREFERENCE, store);
}

export function writeAutoCheck(on: boolean, store: PreferenceStore = localPreferenceStore): void {
  writeBooleanPreference(UPDATE_CHECK_PREFERENCE, on, store);
}

export function readLastUpdateCheck(store: PreferenceStore = localPreferenceStore): number | null {
  try {
    const stored = store.read(UPDATE_LAST_CHECK_KEY);
    if (stored === null) return null;
    const value = Number(stored);
    return Number.isFinite(value) ? value : null;
  } catch {
    return null;
  }
}

export function writeLastUpdateCheck(ms: number, store: PreferenceStore = localPreferenceStore): void {
  try {
    store.write(UPDATE_LAST_CHECK_KEY, String(ms));
  } catch {
    // A lost time only means one more check.
  }
}

export interface DueCheckInput {
  autoCheck: boolean;
  development: boolean;
  lastCheckedMs: number | null;
  nowMs: number;
}

export function isUpdateCheckDue({ autoCheck, development, lastCheckedMs, nowMs }: DueCheckInput): boolean {
  if (!autoCheck || development) return false;
  if (lastCheckedMs === null) return true;
  // A last check "in the future" means the clock went back: check rather than wait for it.
  if (lastCheckedMs > nowMs) return true;
  return nowMs - lastCheckedMs >= UPDATE_CHECK_INTERVAL_MS;
}
