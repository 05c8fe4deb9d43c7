import { memo, useState, type ReactNode } from "react";
import { AutosaveLabel } from "./AutosaveLabel";
import type { AutosaveStatus } from "./autosaveText";
import { SIGN_IN_REQUIRED_REASON } from "./menuTypes";

/** The sync state shown at the right of the title bar. */
export interface SyncBadge {
  label: string;
  isPublished: boolean;
  onClick?: () => void;
  hint?: string;
}

export interface WriterTitleBarProps {
  title: string;
  logline?: string;
  stageLabel: string;
  onEditDetails?: () => void;
  editButtonTestId?: string;
  editDisabledReason?: string;
  autosave: AutosaveStatus;
  alsoOpenOn?: string;
  versions?: SyncBadge;
  children?: ReactNode;
}

function PencilIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
      <path d="M12 20h9" />
      <path d="M16.5 3.5a2.1 2.1 0 0 1 3 3L7 19l-4 1 1-4Z" />
    </svg>
  );
}

function VersionsButton({ versions }: { versions: SyncBadge }) {
  const tooltip = versions.hint ?? (versions.onClick ? "Manage versions and publishing" : "Sign in to keep versions and publish");
  return (
    <button
      type="button"
      className="writer-title-bar__versions"
      title={tooltip}
      disabled={!versions.onClick}
      aria-label={versions.onClick ? undefined : `${versions.label}. ${tooltip}`}
      onClick={versions.onClick}
    >
      <span className={`writer-title-bar__dot${versions.isPublished ? " writer-title-bar__dot--published" : ""}`} aria-hidden="true" />
      {versions.label}
    </button>
  );
}

/** The window's header: the script's title and where it lives, then what autosave says. */
export const WriterTitleBar = memo(function WriterTitleBar({
  title,
  logline = "",
  stageLabel,
  onEditDetails,
  editButtonTestId,
  editDisabledReason,
  autosave,
  alsoOpenOn,
  versions,
  children,
}: WriterTitleBarProps) {
  const [showLogline, setShowLogline] = useState(false);
  const reason = editDisabledReason ?? SIGN_IN_REQUIRED_REASON;
  const editName = onEditDetails ? "Edit draft details" : `Edit draft details. ${reason}`;
  const editTip = onEditDetails
    ? "Edit draft details"
    : editDisabledReason !== undefined
      ? `Edit draft details. ${editDisabledReason}`
      : "Sign in to edit draft details";
  return (
    <header className="writer-title-bar">
      <div className="writer-title-bar__title-block">
        <div className="writer-title-bar__title-row">
          <h1 className="writer-title-bar__title">{title || "Untitled draft"}</h1>
          <span className="writer-title-bar__stage">{stageLabel}</span>
          <button
            type="button"
            className="writer-title-bar__edit"
            data-testid={editButtonTestId}
            disabled={!onEditDetails}
            aria-label={editName}
            title={editTip}
            onClick={onEditDetails}
          >
            <PencilIcon />
          </button>
          {logline !== "" && (
            <button
              type="button"
              className="writer-title-bar__logline-toggle"
              aria-expanded={showLogline}
              title={showLogline ? "Hide logline" : "Show logline"}
              onClick={() => setShowLogline((shown) => !shown)}
            >
              {showLogline ? "Hide draft details" : "Show draft details"}
            </button>
          )}
        </div>
        {logline !== "" && showLogline && <p className="writer-title-bar__logline">{logline}</p>}
      </div>
      <div className="writer-title-bar__aside">
        {alsoOpenOn && <span data-testid="writer-also-open-on">{alsoOpenOn}</span>}
        <AutosaveLabel {...autosave} />
        {versions && <VersionsButton versions={versions} />}
        {children}
      </div>
    </header>
  );
});
