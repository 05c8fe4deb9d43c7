import { useCallback, useEffect, useRef, useState } from "react";
import {
  DISABLED_STATUS,
  type ProofreadingStatus,
  readProofreadingEnabled,
  writeProofreadingEnabled,
} from "../editor";
import type { PreferenceStore } from "../preferences/preferences";

export interface SpellCheck {
  enabled: boolean;
  status: ProofreadingStatus;
  toggle: () => void;
  onStatusChange: (status: ProofreadingStatus) => void;
}

/** The spelling switch: off on the first frame, then the stored setting; every flip is stored. */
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
