import { useCallback, useEffect, useState } from "react";
import { DEFAULT_EDITOR_THEME, EDITOR_THEME_KEY, themeFromStoredValue, type EditorThemeId } from "./themeIds";
import {
  readBooleanPreference,
  writeBooleanPreference,
  type BooleanPreference,
  type PreferenceStore,
} from "../preferences/preferences";

/**
 * The editor theme: "dark" on the first frame, then the stored theme (an older "redgreen" reads as Aurora;
 * an unknown value or a failed read keeps the current theme). Setting a theme takes it at once and stores it.
 */
export function useEditorTheme(store: PreferenceStore): [EditorThemeId, (id: EditorThemeId) => void] {
  const [theme, setTheme] = useState<EditorThemeId>(DEFAULT_EDITOR_THEME);
  useEffect(() => {
    let stored: string | null = null;
    try {
      stored = store.read(EDITOR_THEME_KEY);
    } catch {
      return;
    }
    const id = themeFromStoredValue(stored);
    if (id) setTheme(id);
  }, [store]);
  const choose = useCallback(
    (id: EditorThemeId) => {
      setTheme(id);
      try {
        store.write(EDITOR_THEME_KEY, id);
      } catch {
        // the theme still holds for this page
      }
    },
    [store],
  );
  return [theme, choose];
}

/** An on/off switch: its default on the first frame, then the stored value; setting it stores "true" or "false". */
export function useBooleanPreference(preference: BooleanPreference, store: PreferenceStore): [boolean, (value: boolean) => void] {
  const [value, setValue] = useState(preference.defaultValue);
  const { key, defaultValue } = preference;
  useEffect(() => {
    if (typeof window === "undefined") return;
    setValue(readBooleanPreference({ key, defaultValue }, store));
  }, [key, defaultValue, store]);
  const set = useCallback(
    (next: boolean) => {
      setValue(next);
      writeBooleanPreference({ key, defaultValue }, next, store);
    },
    [key, defaultValue, store],
  );
  return [value, set];
}
