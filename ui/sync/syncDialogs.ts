// The sync dialogs, loaded as one module after the page's first paint (see syncDialogParts.ts).
export { LinkDraftDialog } from "./LinkDraftDialog";
export { OpenFromWebDialog } from "./OpenFromWebDialog";
export { StopSyncingDialog } from "./StopSyncingDialog";
export { SyncConflictDialog } from "./SyncConflictDialog";
export { SyncDetailsDialog } from "./SyncDetailsDialog";
export { ScriptGoneDialog, SyncProblemDialog } from "./SyncLaunchDialogs";
