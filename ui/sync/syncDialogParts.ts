/**
 * The sync dialogs as parts the first paint does without: none is open at start (the launch check's
 * dialogs wait for its answer), so their module loads once the page has painted, or at once when one
 * opens before that.
 */
import { lazyPart } from "../startup/lazyPart";

const dialogs = () => import("./syncDialogs");

export const OpenFromWebDialog = lazyPart(() => dialogs().then((m) => m.OpenFromWebDialog), {
  name: "the open-from-the-web dialog",
  neededNow: (props) => props.open,
}).Part;
export const SyncProblemDialog = lazyPart(() => dialogs().then((m) => m.SyncProblemDialog), {
  name: "the sync problem dialog",
  neededNow: (props) => !props.hold && props.notice !== null,
}).Part;
export const ScriptGoneDialog = lazyPart(() => dialogs().then((m) => m.ScriptGoneDialog), {
  name: "the script-gone dialog",
  neededNow: (props) => !props.hold && props.gone !== null,
}).Part;
export const StopSyncingDialog = lazyPart(() => dialogs().then((m) => m.StopSyncingDialog), {
  name: "the stop-syncing dialog",
  neededNow: (props) => props.open,
}).Part;
export const LinkDraftDialog = lazyPart(() => dialogs().then((m) => m.LinkDraftDialog), {
  name: "the link dialog",
  neededNow: (props) => props.open,
}).Part;
export const SyncConflictDialog = lazyPart(() => dialogs().then((m) => m.SyncConflictDialog), {
  name: "the sync conflict dialog",
  neededNow: (props) => props.open,
}).Part;
export const SyncDetailsDialog = lazyPart(() => dialogs().then((m) => m.SyncDetailsDialog), {
  name: "the sync details dialog",
  neededNow: (props) => props.open,
}).Part;
