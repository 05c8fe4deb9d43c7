// The screenplay text model: line classifier, script structure, scene headings, locations and characters.

export * from "./classifier";
export * from "./types";
export { splitLines } from "./lines";
export { prepareForTokenizer } from "./prepare";
export { mapTokenSourceLines } from "./sourceLines";
export { numberTokens, scanSceneHeadings, buildSceneList } from "./scenes";
export { fallbackTokens } from "./fallback";
export { parseScreenplay } from "./parse";
export { buildScriptStructure, splitCueExtension, groupDialogueUnits } from "./structure";
export { computeWriterStats, countText, type TextCounts, type TextStats } from "./writerStats";
export * from "./sceneHeading";
export * from "./locations";
export * from "./characters";
export { estimateAge, ageBucket } from "./age";
export { ACTION_VERBS, escapeRegExp } from "./introductions";
export * from "./profiles";
export { noteSpans, withoutNoteSpans } from "./noteSpans";
