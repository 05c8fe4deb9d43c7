import { ModalDialog } from "../dialogs/ModalDialog";
import { buttonRowStyle, closeThen, primaryStyle } from "./dialogParts";

export interface StopSyncingDialogProps {
  open: boolean;
  onClose: () => void;
  fileName: string;
  onStop: () => void;
}

export function StopSyncingDialog({ open, onClose, fileName, onStop }: StopSyncingDialogProps) {
  return (
    <ModalDialog open={open} onClose={onClose} titleId="desktop-sync-stop-title" title="Stop syncing this file?" subtitle={fileName} closeLabel="Close">
      <p>The file and the draft on QuillFrame both stay as they are.</p>
      <div style={buttonRowStyle}>
        <button
          type="button"
          style={primaryStyle}
          onClick={closeThen(onClose, onStop)}
        >
          Stop syncing
        </button>
        <button type="button" onClick={onClose}>
          Cancel
        </button>
      </div>
    </ModalDialog>
  );
}
