import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { AccountClient } from "./accountClient";
import { toAccountError } from "./accountTexts";
import type { AccountError, AccountState, AccountStatus, ConnectPhase } from "./accountTypes";

export const STATUS_RETRY_DELAY_MS = 2_000;
export const SLOW_DOWN_STEP_MS = 5_000;
/** The longest delay a browser timer keeps; longer ones would fire at once. */
export const MAX_TIMER_DELAY_MS = 2_147_483_647;

const IDLE: ConnectPhase = { phase: "idle" };

export function clampTimerDelay(ms: number): number {
  return Number.isFinite(ms) ? Math.min(Math.max(ms, 0), MAX_TIMER_DELAY_MS) : MAX_TIMER_DELAY_MS;
}

/**
 * The account status and the connect flow. The flow keeps a generation number: a cancel, a newer
 * start or the hook going away makes every step still in flight stale, and a stale step changes
 * nothing, except that a late "connected" still records the account (the computer is connected).
 */
export function useAccount(client: AccountClient): AccountState {
  const [status, setStatus] = useState<AccountStatus | null>(null);
  const [checking, setChecking] = useState(true);
  const [unknown, setUnknown] = useState(false);
  const [connect, setConnectState] = useState<ConnectPhase>(IDLE);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AccountError | null>(null);
  const [browserFailed, setBrowserFailed] = useState(false);

  const generation = useRef(0);
  const pollTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const phase = useRef<ConnectPhase>(IDLE);
  const setConnect = useCallback((next: ConnectPhase) => {
    phase.current = next;
    setConnectState(next);
  }, []);
  const stopPolling = useCallback(() => {
    if (pollTimer.current !== null) clearTimeout(pollTimer.current);
    pollTimer.current = null;
  }, []);

  // Status at start: one retry after a failure, then the status counts as unknown.
  useEffect(() => {
    let alive = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const read = (attempt: number) => {
      client.status().then(
        (answer) => {
          if (!alive) return;
          setStatus(answer);
          setUnknown(false);
          setChecking(false);
        },
        () => {
          if (!alive) return;
          if (attempt === 0) {
            retry = setTimeout(() => read(1), STATUS_RETRY_DELAY_MS);
          } else {
            setUnknown(true);
            setChecking(false);
          }
        },
      );
    };
    read(0);
    return () => {
      alive = false;
      clearTimeout(retry);
    };
  }, [client]);

  useEffect(
    () => () => {
      generation.current += 1;
      stopPolling();
    },
    [stopPolling],
  );

  /** Polls for flow `gen` at the service's pace until it ends or goes stale. */
  const pollFrom = useCallback(
    (gen: number, firstInterval: number) => {
      const schedule = (interval: number, delay: number) => {
        pollTimer.current = setTimeout(() => {
          pollTimer.current = null;
          void pollOnce(interval);
        }, clampTimerDelay(delay));
      };
      const pollOnce = async (interval: number) => {
        if (gen !== generation.current) return;
        let nextInterval = interval;
        let nextDelay: number | null = null;
        try {
          const outcome = await client.connectPoll();
          if (outcome.state === "connected") {
            setStatus(outcome.account);
            if (gen === generation.current) {
              setError(null);
              setConnect(IDLE);
            }
            return;
          }
          if (gen !== generation.current) return;
          setError(null);
          if (outcome.state === "denied" || outcome.state === "expired") {
            setConnect({ phase: outcome.state });
            return;
          }
          // The slower pace holds for the rest of this flow.
          if (outcome.state === "slowDown") nextInterval = interval + SLOW_DOWN_STEP_MS;
        } catch (thrown) {
          if (gen !== generation.current) return;
          const failure = toAccountError(thrown);
          setError(failure);
          if (failure.kind === "keychain") {
            setConnect(IDLE);
            return;
          }
          // Throttled: this one wait is at least as long as the service asked.
          if (failure.kind === "throttled") nextDelay = Math.max(interval, (Number(failure.retryAfter) || 0) * 1000);
        }
        schedule(nextInterval, nextDelay ?? nextInterval);
      };
      schedule(firstInterval, firstInterval);
    },
    [client, setConnect],
  );

  const startConnect = useCallback(() => {
    stopPolling();
    const gen = ++generation.current;
    setError(null);
    setBrowserFailed(false);
    setConnect({ phase: "starting" });
    client.connectStart().then(
      (code) => {
        if (gen !== generation.current) return;
        setBrowserFailed(!code.opened);
        setConnect({ phase: "waiting", code });
        pollFrom(gen, code.interval * 1000);
      },
      (thrown) => {
        if (gen !== generation.current) return;
        setError(toAccountError(thrown));
        setConnect(IDLE);
      },
    );
  }, [client, pollFrom, setConnect, stopPolling]);

  const cancelConnect = useCallback(() => {
    generation.current += 1;
    stopPolling();
    setConnect(IDLE);
    setError(null);
    setBrowserFailed(false);
    client.connectCancel().then(
      (answer) => {
        if (answer) setStatus(answer);
      },
      () => undefined,
    );
  }, [client, setConnect, stopPolling]);

  const openLinkAgain = useCallback(() => {
    if (phase.current.phase !== "waiting") return;
    client.openLink().then(
      () => setBrowserFailed(false),
      () => setBrowserFailed(true),
    );
  }, [client]);

  const refresh = useCallback(() => {
    client.status().then(
      (answer) => {
        setStatus(answer);
        setUnknown(false);
      },
      () => undefined,
    );
  }, [client]);

  const signOut = useCallback(async () => {
    setBusy(true);
    setError(null);
    try {
      await client.signOut();
      setStatus(null);
      return true;
    } catch (thrown) {
      setError(toAccountError(thrown));
      try {
        setStatus(await client.status());
      } catch {
        // The status stays as it was shown.
      }
      return false;
    } finally {
      setBusy(false);
    }
  }, [client]);

  const clearError = useCallback(() => setError(null), []);

  return useMemo(
    () => ({
      status,
      checking,
      unknown,
      connect,
      busy,
      error,
      browserFailed,
      startConnect,
      cancelConnect,
      openLinkAgain,
      refresh,
      signOut,
      clearError,
    }),
    [status, checking, unknown, connect, busy, error, browserFailed, startConnect, cancelConnect, openLinkAgain, refresh, signOut, clearError],
  );
}
