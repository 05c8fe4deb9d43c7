/**
 * Where the page keeps its preferences, and how a switch is stored.
 *
 * Every component reads and writes through a guarded store: storage that is disabled or full must never
 * break a component, so reads fall back to null (or a switch's default) and writes are dropped.
 */

export interface PreferenceStore {
  read(key: string): string | null;
  write(key: string, value: string): void;
}

/** A switch stored as the text "true" or "false". */
export interface BooleanPreference {
  key: string;
  defaultValue: boolean;
}

/** The store over the web view's local storage. Storage errors are thrown to the caller. */
export const localPreferenceStore: PreferenceStore = {
  read(key) {
    if (typeof window === "undefined") return null;
    return window.localStorage.getItem(key);
  },
  write(key, value) {
    if (typeof window === "undefined") return;
    window.localStorage.setItem(key, value);
  },
};

const STORAGE_FAILED = "writer: preference storage failed";

/** Wraps a store so that its failures read as empty and drop writes; the first failure warns once. */
export function guardPreferenceStore(store: PreferenceStore): PreferenceStore {
  let warned = false;
  const fail = (error: unknown) => {
    if (warned) return;
    warned = true;
    console.warn(STORAGE_FAILED, error);
  };
  return {
    read(key) {
      try {
        return store.read(key);
      } catch (error) {
        fail(error);
        return null;
      }
    },
    write(key, value) {
      try {
        store.write(key, value);
      } catch (error) {
        fail(error);
      }
    },
  };
}

/** "true" reads as true and "false" as false; anything else, or a store that fails, gives the default. */
export function readBooleanPreference(preference: BooleanPreference, store: PreferenceStore | null): boolean {
  if (!store) return preference.defaultValue;
  let stored: string | null;
  try {
    stored = store.read(preference.key);
  } catch {
    return preference.defaultValue;
  }
  if (stored === "true") return true;
  if (stored === "false") return false;
  return preference.defaultValue;
}

export function writeBooleanPreference(
  preference: BooleanPreference,
  value: boolean,
  store: PreferenceStore | null,
): void {
  if (!store) return;
  try {
    store.write(preference.key, value ? "true" : "false");
  } catch {
    // A lost switch is not worth breaking the page for.
  }
}
