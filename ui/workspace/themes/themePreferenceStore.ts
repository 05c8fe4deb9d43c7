/**
 * The preference store as the theme and switch hooks see it. The page's one store (with its guard against
 * failing storage) is made elsewhere and handed in; these hooks only read and write keys through it.
 */
export interface PreferenceStore {
  read(key: string): string | null;
  write(key: string, value: string): void;
}

export interface BooleanPreference {
  key: string;
  defaultValue: boolean;
}

/** "true" is on, "false" is off; anything else, or a read that fails, is the default. */
export function readSwitch(preference: BooleanPreference, store: PreferenceStore | null): boolean {
  try {
    const value = store?.read(preference.key);
    if (value === "true") return true;
    if (value === "false") return false;
  } catch {
    // fall through to the default
  }
  return preference.defaultValue;
}

/** Stores "true" or "false"; a failed write is ignored. */
export function writeSwitch(preference: BooleanPreference, value: boolean, store: PreferenceStore | null): void {
  try {
    store?.write(preference.key, value ? "true" : "false");
  } catch {
    // the value still holds for this page
  }
}
