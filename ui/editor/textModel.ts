/**
 * The parts of the screenplay text model the editor uses, gathered in one place so the editor has a
 * single seam towards ui/screenplay.
 */
export type { LineKind } from "../screenplay/classifier";
export {
  classifyDocument,
  classifyLine,
  couldStartCue,
  createLineState,
  isLoneCueLine,
  splitDualMarker,
} from "../screenplay/classifier";
export { canonicalCueName, locationKeyOf, parseSceneHeading, parseScreenplay } from "./textModelStandIns";
