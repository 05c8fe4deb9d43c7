import { useEffect, useRef } from "react";

export const PULLED_NOTICE_MS = 6_000;

/**
 * True while a newer text from the web is marked as just pulled; PULLED_NOTICE_MS after pulledAt
 * takes a value the latest dismissPulled is called (a new value restarts the wait).
 */
export function usePulledFlag(pulledAt: string | number | null | undefined, dismissPulled: () => void): boolean {
  const dismiss = useRef(dismissPulled);
  dismiss.current = dismissPulled;
  const isSet = pulledAt !== null && pulledAt !== undefined;
  useEffect(() => {
    if (!isSet) return;
    const timer = setTimeout(() => dismiss.current(), PULLED_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [pulledAt, isSet]);
  return isSet;
}
