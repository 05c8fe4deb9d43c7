import { ModalDialog } from "../dialogs/ModalDialog";
import { buttonRowStyle, closeThen, FocusedBody, primaryStyle } from "./dialogParts";
import type { LaunchProblem } from "./launchCheck";
import type { ScriptGone } from "./useLaunchSyncCheck";

export interface SyncProblemDialogProps {
  notice: LaunchProblem | null;
  fileName: string;
  onClose: () => void;
  tryAgain: () => void;
  connect: () => void;
  stopSyncing: () => void;
  checkForUpdates?: () => void;
  hold: boolean;
}

/** Why a reopened script could not sync, with the one action that helps. */
export function SyncProblemDialog({ notice, fileName, onClose, tryAgain, connect, stopSyncing, checkForUpdates, hold }: SyncProblemDialogProps) {
  if (hold || !notice) return null;
  let second: { label: string; run: () => void } | null = null;
  switch (notice.reason) {
    case "unreachable":
    case "keychain":
    case "other":
      second = { label: "Try again", run: tryAgain };
      break;
    case "notConnected":
      second = { label: "Connect…", run: connect };
      break;
    case "missing":
    case "foreign":
      second = { label: "Stop syncing this file", run: stopSyncing };
      break;
    case "updateRequired":
      second = checkForUpdates ? { label: "Check for updates", run: checkForUpdates } : null;
      break;
  }
  return (
    <ModalDialog open onClose={onClose} titleId="desktop-sync-launch-title" title="This script couldn't sync with QuillFrame" subtitle={fileName} closeLabel="Close">
      <FocusedBody>
        <p>
          <strong>{notice.sentence}</strong>
        </p>
        <p>You can keep writing. Your changes stay on this computer until it syncs again.</p>
      </FocusedBody>
      <div style={buttonRowStyle}>
        <button type="button" style={primaryStyle} onClick={onClose}>
          Keep writing
        </button>
        {second ? (
          <button type="button" onClick={closeThen(onClose, second.run)}>
            {second.label}
          </button>
        ) : null}
      </div>
    </ModalDialog>
  );
}

export interface ScriptGoneDialogProps {
  gone: ScriptGone | null;
  onClose: () => void;
  openFrom: () => void;
  startNew: () => void;
  hold: boolean;
}

/** The linked last script's file is gone: get it back from the draft, or start anew. */
export function ScriptGoneDialog({ gone, onClose, openFrom, startNew, hold }: ScriptGoneDialogProps) {
  if (hold || !gone) return null;
  const name = `\u201c${gone.name}\u201d`;
  const [title, first] = gone.unreachable
    ? [
        "The script file can't be reached right now",
        `${name} is synced with a draft on QuillFrame, but its file did not answer. If it is on a network drive or an external disk, check that it is connected.`,
      ]
    : gone.unreadable !== null
      ? ["The script file could not be opened", `${name} is synced with a draft on QuillFrame, but it could not be read. ${gone.unreadable}`]
      : ["The script file is no longer where it was", `${name} is synced with a draft on QuillFrame, but the file has been moved or deleted.`];
  return (
    <ModalDialog open onClose={onClose} titleId="desktop-sync-gone-title" title={title} subtitle={gone.name} closeLabel="Close">
      <FocusedBody>
        <p>{first}</p>
        <p>Open the draft from QuillFrame to get the script back on this computer, or start a new script.</p>
      </FocusedBody>
      <div style={buttonRowStyle}>
        <button
          type="button"
          style={primaryStyle}
          onClick={closeThen(onClose, openFrom)}
        >
          Open from QuillFrame…
        </button>
        <button
          type="button"
          onClick={closeThen(onClose, startNew)}
        >
          Start a new script
        </button>
      </div>
    </ModalDialog>
  );
}
