/**
 * The parts of the screenplay text model the editor uses, gathered in one place so the editor has a
 * single seam towards ui/screenplay.
 */
export {
  classifyDocument,
  classifyLine,
  computeWriterStats,
  couldStartCue,
  createLineState,
  isLoneCueLine,
  parseScreenplay,
  splitDualMarker,
} from "../screenplay";
export type { LineKind, SceneEntry, ScriptToken, WriterStats } from "../screenplay";
export { buildBreakdown, canonicalCueName, locationKeyOf, parseSceneHeading } from "./textModelStandIns";
export type { ScriptBreakdown } from "./textModelStandIns";
