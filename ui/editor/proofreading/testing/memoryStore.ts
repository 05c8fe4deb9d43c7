/** Preference stores for unit tests: one in memory, and one whose storage always fails. */
import type { PreferenceStore } from "../../../preferences/preferences";

export function memoryStore(entries: Record<string, string> = {}): PreferenceStore & { data: Record<string, string> } {
  const data = { ...entries };
  return { data, read: (key) => data[key] ?? null, write: (key, value) => void (data[key] = value) };
}

export const failingStore: PreferenceStore = {
  read: () => {
    throw new Error("storage disabled");
  },
  write: () => {
    throw new Error("storage full");
  },
};
