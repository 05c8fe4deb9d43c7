/**
 * The spell-check switch and the spelling status, until the workspace's menus and status bar take them
 * over: "Check spelling", the status line, and the previous and next misspelling.
 */
import { memo, type RefObject, useCallback, useEffect, useRef, useState } from "react";
import {
  DISABLED_STATUS,
  offersIssueButtons,
  proofreadingStatusText,
  type ProofreadingStatus,
  readProofreadingEnabled,
  type ScreenplayEditorHandle,
  writeProofreadingEnabled,
} from "../editor";
import type { PreferenceStore } from "../preferences/preferences";

export interface SpellCheck {
  enabled: boolean;
  status: ProofreadingStatus;
  toggle: () => void;
  onStatusChange: (status: ProofreadingStatus) => void;
}

/** The switch starts off and takes the stored setting after the first render. */
export function useSpellCheck(store: PreferenceStore): SpellCheck {
  const [enabled, setEnabled] = useState(false);
  const [status, setStatus] = useState<ProofreadingStatus>(DISABLED_STATUS);
  useEffect(() => setEnabled(readProofreadingEnabled(store)), [store]);
  const enabledNow = useRef(enabled);
  enabledNow.current = enabled;
  const toggle = useCallback(() => {
    const next = !enabledNow.current;
    writeProofreadingEnabled(next, store);
    setEnabled(next);
  }, [store]);
  return { enabled, status, toggle, onStatusChange: setStatus };
}

export interface SpellCheckBarProps {
  enabled: boolean;
  status: ProofreadingStatus;
  onToggle: () => void;
  editorRef: RefObject<ScreenplayEditorHandle | null>;
}

export const SpellCheckBar = memo(function SpellCheckBar({ enabled, status, onToggle, editorRef }: SpellCheckBarProps) {
  return (
    <div className="writer-spell-check" style={{ display: "flex", alignItems: "center", gap: "0.5rem", fontSize: "0.8125rem" }}>
      <label style={{ display: "flex", alignItems: "center", gap: "0.25rem" }}>
        <input type="checkbox" checked={enabled} onChange={onToggle} />
        Check spelling
      </label>
      {enabled && (
        <>
          <span aria-hidden="true">│</span>
          <span role="status" aria-live="polite" data-testid="spelling-status">
            {proofreadingStatusText(status)}
          </span>
          {offersIssueButtons(status) && (
            <>
              <button type="button" onClick={() => editorRef.current?.previousProofreadingIssue()}>
                Previous misspelling
              </button>
              <button type="button" title="Next misspelling (F8)" onClick={() => editorRef.current?.nextProofreadingIssue()}>
                Next misspelling
              </button>
            </>
          )}
        </>
      )}
    </div>
  );
});
