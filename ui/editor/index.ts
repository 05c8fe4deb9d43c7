// The screenplay editor: the writing surface, its parse state, element styling, layout mode, read-only
// mode and the typing aids with completion.
export {
  ScreenplayEditor,
  FIT_WIDTH_PREFERENCE,
  SCREENPLAY_LAYOUT_PREFERENCE,
  type HistoryState,
  type ScreenplayEditorHandle,
  type ScreenplayEditorProps,
} from "./ScreenplayEditor";
export {
  useScreenplayParse,
  REPARSE_DELAY_MS,
  IMMEDIATE_REPARSE_CHARS,
  type SceneAnchor,
  type ScreenplayParseOptions,
  type ScreenplayParseState,
} from "./useScreenplayParse";
export { changedSpan, LINE_KIND_NAMES } from "./screenplayAnalysis";
export {
  screenplayElementStyling,
  lineKindsField,
  lineKinds,
  lineKindAt,
  LINE_KIND_CLASSES,
  type LineClassification,
} from "./elementStyling";
export { screenplayLayoutExtension } from "./screenplayLayout";
export { overlayRoom, type OverlaySource, type Box } from "./overlayRoom";
export { readOnlyExtension, outsideReplacement } from "./readOnly";
export { screenplayTypingExtension, SCREENPLAY_TYPING_PREFERENCE } from "./typing/screenplayTyping";
export {
  ELEMENT_CYCLE,
  verifiesAs,
  stripForcing,
  cueFromLine,
  isTitlePageLine,
} from "./typing/elementConversion";
export { CUE_PLACEHOLDER } from "./typing/cueWaiting";
export { HEADING_PREFIX_COMPLETIONS, type CompletionContext } from "./typing/completionContext";
export { EXTENSION_COMPLETIONS, TRANSITION_COMPLETIONS, TIME_OF_DAY_COMPLETIONS } from "./typing/completionOptions";
export type { ScriptVocabulary } from "./typing/scriptVocabulary";
export { noteAnchorsExtension, reanchorNotes, anchoredNoteIds, noteAnchorPosition } from "./notes/noteAnchorsExtension";
export { matchNoteAnchor, FUZZY_ANCHOR_THRESHOLD, type NoteAnchor } from "./notes/matchNoteAnchor";
export { anchorableLines, type AnchorableLine } from "./notes/anchorableLines";
export { normaliseAnchorText, anchorHash, bigramSimilarity } from "./notes/anchorText";
// The proofreader loads when first switched on (its module is not part of the start-up).
export { createLazyProofreader } from "./proofreading/lazyProofreader";
export type { Proofreader } from "./proofreading/proofreader";
export { maskForProofreading } from "./proofreading/screenplayMask";
export { SCREENWRITING_WORDS } from "./proofreading/screenwritingWords";
export {
  readProofreadingEnabled,
  writeProofreadingEnabled,
  readUserDictionary,
  addToUserDictionary,
} from "./proofreading/proofreadingPreferences";
export {
  DISABLED_STATUS,
  proofreadingStatusText,
  offersIssueButtons,
  type ProofreadingStatus,
} from "./proofreading/proofreadingStatus";
