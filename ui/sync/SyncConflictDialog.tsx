import { ModalDialog } from "../dialogs/ModalDialog";
import { dangerStyle } from "./dialogParts";
import { SITE_HOST } from "../config/siteHost";
import type { SyncSnapshot } from "./syncEngine";
import type { ResolveChoice } from "./syncOperations";
import { instantText } from "./syncTimes";

export interface SyncConflictDialogProps {
  open: boolean;
  onClose: () => void;
  snapshot: SyncSnapshot;
  fileName: string;
  fileModifiedMs: number | null;
  resolve: (choice: ResolveChoice) => void;
}

const CHOICES: { choice: ResolveChoice; label: string; line: string }[] = [
  { choice: "keepMine", label: "Keep this computer's", line: `The website's text is kept in the draft's History on ${SITE_HOST}.` },
  { choice: "keepTheirs", label: "Keep the website's", line: "This computer's text is first saved as a copy beside the file." },
  {
    choice: "saveTheirsAsCopy",
    label: "Save the website's as a copy",
    line: "The website's text is saved as a new file beside this one, then this computer's text goes up.",
  },
];

/** The two versions side by side in words, and the three ways out; nothing is lost whichever is chosen. */
export function SyncConflictDialog({ open, onClose, snapshot, fileName, fileModifiedMs, resolve }: SyncConflictDialogProps) {
  const status = snapshot.status;
  if (status.state !== "conflict") return null;
  const firstMatch = snapshot.link?.syncedHash === "";
  const notice = snapshot.notice;
  return (
    <ModalDialog
      open={open}
      onClose={onClose}
      titleId="desktop-sync-conflict-title"
      title={firstMatch ? "The draft and this script are different" : "This script changed in two places"}
      subtitle={status.draftTitle}
      closeLabel="Decide later"
    >
      <dl>
        <dt>This computer:</dt>
        <dd>
          {fileName}, saved {instantText(fileModifiedMs)}
        </dd>
        <dt>The website:</dt>
        <dd>
          {`\u201c${status.theirs.title}\u201d`} on QuillFrame, changed {instantText(status.theirs.updatedAt)}
        </dd>
      </dl>
      {notice ? (
        notice.kind === "error" ? (
          <p role="alert" style={dangerStyle}>
            {notice.message}
          </p>
        ) : (
          <p role="status">{notice.message}</p>
        )
      ) : null}
      <div style={{ display: "flex", flexDirection: "column", gap: "0.5rem" }}>
        {CHOICES.map(({ choice, label, line }) => (
          <button
            key={choice}
            type="button"
            data-choice={choice}
            disabled={snapshot.working}
            onClick={() => resolve(choice)}
            style={{ textAlign: "left" }}
          >
            <strong>{label}</strong>
            <br />
            <small>{line}</small>
          </button>
        ))}
      </div>
      <p>Press Escape to decide later. Nothing is lost and this script keeps saving on this computer. Syncing waits until you choose.</p>
    </ModalDialog>
  );
}
