import { UPDATE_HOST } from "../config/updateHost";

export interface UpdateSettingsProps {
  /** Set where this build cannot check: the automatic check shows switched off, with this reason. */
  unavailableReason?: string;
  autoCheck: boolean;
  onAutoCheckChange: (on: boolean) => void;
  onCheckNow: () => void;
}

/** What a build that cannot check says in place of the daily check: it never asks the update address. */
export const neverChecksText = (reason: string) => `${reason} It never contacts ${UPDATE_HOST}.`;

export function UpdateSettings({ unavailableReason, autoCheck, onAutoCheckChange, onCheckNow }: UpdateSettingsProps) {
  const unavailable = unavailableReason !== undefined;
  const describedBy = unavailable ? "desktop-about-updates-unavailable" : undefined;
  return (
    <div style={{ display: "flex", flexDirection: "column", gap: "0.5rem" }}>
      {unavailable ? (
        <p id="desktop-about-updates-unavailable" style={{ margin: 0 }}>
          {neverChecksText(unavailableReason)}
        </p>
      ) : (
        <p style={{ margin: 0 }}>
          {`The app checks ${UPDATE_HOST} for a newer version once a day. The check sends the app version, your operating system and CPU type, and nothing else. Nothing is downloaded until you choose Restart to update.`}
        </p>
      )}
      <label style={{ display: "flex", alignItems: "center", gap: "0.5rem" }}>
        <input
          type="checkbox"
          checked={autoCheck && !unavailable}
          disabled={unavailable}
          aria-describedby={describedBy}
          onChange={(event) => onAutoCheckChange(event.target.checked)}
        />
        Check for updates automatically
      </label>
      <div>
        <button type="button" onClick={onCheckNow} disabled={unavailable} aria-describedby={describedBy}>
          Check now
        </button>
      </div>
    </div>
  );
}
