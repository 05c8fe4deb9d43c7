import { ModalDialog } from "../dialogs/ModalDialog";
import { buttonRowStyle, closeThen, primaryStyle, ReferenceLine } from "./dialogParts";
import type { SyncSnapshot } from "./syncEngine";

export interface SyncDetailsDialogProps {
  open: boolean;
  onClose: () => void;
  snapshot: SyncSnapshot;
  syncNow: () => void;
  stopSyncing: () => void;
}

/** Why syncing stopped, what is safe, and the ways on. */
export function SyncDetailsDialog({ open, onClose, snapshot, syncNow, stopSyncing }: SyncDetailsDialogProps) {
  const status = snapshot.status;
  if (status.state !== "error" && status.state !== "updateRequired") return null;
  return (
    <ModalDialog
      open={open}
      onClose={onClose}
      titleId="desktop-sync-details-title"
      title={status.state === "error" ? "Syncing stopped" : "Update to keep syncing"}
      subtitle={status.draftTitle}
      closeLabel="Close"
    >
      <p>
        {status.state === "error"
          ? status.message
          : `Update QuillFrame Writer to version ${status.minVersion} or later to keep syncing. Help \u203a Check for Updates… gets it.`}
      </p>
      {status.state === "error" ? <ReferenceLine reference={status.reference} /> : null}
      <p>Your script is untouched and keeps saving on this computer. Nothing on QuillFrame was changed.</p>
      <div style={buttonRowStyle}>
        {snapshot.missing ? null : (
          <button type="button" style={primaryStyle} onClick={closeThen(onClose, syncNow)}>
            Try again
          </button>
        )}
        <button type="button" onClick={closeThen(onClose, stopSyncing)}>
          Stop syncing this file
        </button>
      </div>
    </ModalDialog>
  );
}
