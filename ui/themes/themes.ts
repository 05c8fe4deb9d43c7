// Editor themes and switch preferences. The style sheets themeTokens.css (page-wide design tokens and
// shared button, card and chip classes) and themeVariables.css (the ten themes) are imported once by the
// workspace.
export * from "./themeIds";
export { useEditorTheme, useBooleanPreference } from "./themeHooks";
