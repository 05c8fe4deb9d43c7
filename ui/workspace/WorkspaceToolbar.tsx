import type { ReactNode } from "react";
import { SprintTimer } from "./sprints/SprintTimer";
import { MODE_LABELS, SIGN_IN_REQUIRED_REASON, WORKSPACE_MODES, type WorkspaceMode } from "./menuTypes";

export interface WorkspaceToolbarProps {
  mode: WorkspaceMode;
  onModeChange: (mode: WorkspaceMode) => void;
  hasBreakdown: boolean;
  /** Why the outline drawer is not here; none leaves the button out. */
  outlineReason?: string;
  /** The side-list toggles, between the divider and the outline button. */
  listToggles?: ReactNode;
}

/** The mode switcher, the side-list toggles, the outline button and, at the right end, the sprint panel. */
export function WorkspaceToolbar({ mode, onModeChange, hasBreakdown, outlineReason, listToggles }: WorkspaceToolbarProps) {
  const modes = WORKSPACE_MODES.filter((m) => m !== "cast" || hasBreakdown);
  return (
    <div className="writer-toolbar" role="toolbar" aria-label="Workspace">
      <div className="writer-toolbar__modes" role="group" aria-label="Mode">
        {modes.map((m) => (
          <button
            key={m}
            type="button"
            className="writer-toolbar__button writer-toolbar__mode"
            aria-pressed={m === mode}
            data-mode={m}
            onClick={() => onModeChange(m)}
          >
            {MODE_LABELS[m]}
          </button>
        ))}
      </div>
      <span className="writer-toolbar__divider" aria-hidden="true" />
      {listToggles}
      {outlineReason !== undefined && (
        <button type="button" className="writer-toolbar__button writer-toolbar__outline" disabled aria-label={`Outline. ${outlineReason}`}>
          Outline
          <span className="writer-toolbar__tag">{outlineReason === SIGN_IN_REQUIRED_REASON ? "Sign in" : outlineReason}</span>
        </button>
      )}
      <div className="writer-toolbar__end">
        <SprintTimer />
      </div>
    </div>
  );
}
