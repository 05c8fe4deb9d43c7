/**
 * When a sheet's open form closes after "Save": at once when the caller reports no saving state (the
 * desktop saves immediately), else once the reported saving state ends without an error.
 */
import { useCallback, useEffect, useRef } from "react";

export interface SavingState {
  /** Call right after handing the record to the caller. */
  submitted: (key: string) => void;
}

export function useSavingState(savingKey: string | null | undefined, error: string | null, close: () => void): SavingState {
  const closeNow = useRef(close);
  closeNow.current = close;
  const reports = useRef(savingKey !== undefined);
  reports.current = savingKey !== undefined;
  const awaiting = useRef<{ key: string; seen: boolean } | null>(null);

  useEffect(() => {
    const wait = awaiting.current;
    if (!wait) return;
    if (savingKey === wait.key) {
      wait.seen = true;
      return;
    }
    if (wait.seen) {
      awaiting.current = null;
      if (!error) closeNow.current();
    }
  }, [savingKey, error]);

  const submitted = useCallback((key: string) => {
    if (!reports.current) {
      closeNow.current();
      return;
    }
    awaiting.current = { key, seen: false };
  }, []);

  return { submitted };
}
