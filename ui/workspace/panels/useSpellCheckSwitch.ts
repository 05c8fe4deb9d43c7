/**
 * The spell-check switch and the editor's last proofreading status. The switch starts off and takes the
 * stored setting after the first render; every flip is stored. The workspace hands `toggle` to the View
 * menu's "Check spelling", `onStatusChange` to the editor and `enabled` and `status` to the status bar.
 */
import { useCallback, useEffect, useRef, useState } from "react";
import {
  DISABLED_STATUS,
  type ProofreadingStatus,
  readProofreadingEnabled,
  writeProofreadingEnabled,
} from "../../editor";
import type { PreferenceStore } from "../../preferences/preferences";

export interface SpellCheckSwitch {
  enabled: boolean;
  status: ProofreadingStatus;
  toggle: () => void;
  onStatusChange: (status: ProofreadingStatus) => void;
}

export function useSpellCheckSwitch(store: PreferenceStore): SpellCheckSwitch {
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
