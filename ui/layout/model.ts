/**
 * The parts of the text model the layout reads, gathered in one place so the layout has a single seam
 * towards ui/screenplay.
 */
export type { DialogueUnit, ScriptBlock, ScriptStructure, ScriptToken, TitlePageFields } from "../screenplay";
export { buildScriptStructure, canonicalCueName, classifyCue, countCharacterCues, noteSpans, parseScreenplay } from "../screenplay";
