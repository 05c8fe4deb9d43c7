/** The ten colour themes of the editor and the read view. */
export type EditorThemeId =
  | "dark"
  | "light"
  | "aurora"
  | "dracula"
  | "solarized"
  | "paper"
  | "midnight"
  | "ocean"
  | "sunset"
  | "slate";

export const EDITOR_THEMES: readonly EditorThemeId[] = [
  "dark",
  "light",
  "aurora",
  "dracula",
  "solarized",
  "paper",
  "midnight",
  "ocean",
  "sunset",
  "slate",
];

export const EDITOR_THEME_LABELS: Readonly<Record<EditorThemeId, string>> = {
  dark: "Quill Dark",
  light: "Daylight",
  aurora: "Aurora",
  dracula: "Dracula",
  solarized: "Solarized",
  paper: "Paper White",
  midnight: "Midnight",
  ocean: "Ocean Depths",
  sunset: "Sunset Glow",
  slate: "Slate Mono",
};

export const LIGHT_EDITOR_THEMES: readonly EditorThemeId[] = ["light", "paper", "solarized", "sunset"];
export const DARK_EDITOR_THEMES: readonly EditorThemeId[] = ["dark", "aurora", "dracula", "midnight", "ocean", "slate"];

export const DEFAULT_EDITOR_THEME: EditorThemeId = "dark";

/** Preference key of the chosen theme, stored as its id. */
export const EDITOR_THEME_KEY = "qf_writer_theme";

/** An older name of the Aurora theme that stored preferences may still hold. */
const LEGACY_THEME_IDS: Readonly<Record<string, EditorThemeId>> = { redgreen: "aurora" };

export function isEditorThemeId(value: unknown): value is EditorThemeId {
  return typeof value === "string" && (EDITOR_THEMES as readonly string[]).includes(value);
}

/** The theme a stored value stands for, or null for nothing stored or an unknown value. */
export function themeFromStoredValue(value: string | null): EditorThemeId | null {
  if (value === null) return null;
  const id = LEGACY_THEME_IDS[value] ?? value;
  return isEditorThemeId(id) ? id : null;
}
