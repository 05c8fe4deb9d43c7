/**
 * The parts of the screenplay text model the editor uses, gathered in one place so the editor has a
 * single seam towards ui/screenplay.
 */
export {
  buildBreakdown,
  canonicalCueName,
  classifyDocument,
  classifyDocumentLine,
  classifyLine,
  computeWriterStats,
  countText,
  couldStartCue,
  createLineState,
  isInTitlePage,
  isLoneCueLine,
  leavesNoteUnsettled,
  lineByLine,
  noteClosingsBelow,
  noteSpans,
  locationKeyOf,
  parseSceneHeading,
  parseScreenplay,
  splitDualMarker,
} from "../screenplay";
export type {
  LineClassifierState,
  LineKind,
  SceneEntry,
  TextCounts,
  ScriptBreakdown,
  ScriptToken,
  WriterStats,
} from "../screenplay";
