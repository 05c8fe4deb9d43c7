import { useCallback, useEffect, useRef, useState } from "react";
import type { UpdateClient } from "./updateClient";
import { updateErrorText } from "./updateErrorText";
import {
  FIRST_UPDATE_CHECK_DELAY_MS,
  isUpdateCheckDue,
  readAutoCheck,
  readLastUpdateCheck,
  UPDATE_DUE_CHECK_INTERVAL_MS,
  writeAutoCheck,
  writeLastUpdateCheck,
} from "./updatePreferences";
import type { UpdaterState, UpdateStatus } from "./updateStatus";

export interface UseUpdaterOptions {
  client: UpdateClient;
  /** Saves the script; true when nothing unsaved remains and the program may restart. */
  beforeRestart: () => Promise<boolean>;
  development?: boolean;
  now?: () => number;
}

/** Decides when to check for updates and drives the download, the install and the restart. */
export function useUpdater({ client, beforeRestart, development = false, now = Date.now }: UseUpdaterOptions): UpdaterState {
  const [status, setStatusState] = useState<UpdateStatus>({ kind: "idle" });
  const [autoCheck, setAutoCheckState] = useState(() => readAutoCheck());
  // The latest values, for the timers and the callbacks that outlive a render.
  const statusRef = useRef(status);
  const autoCheckRef = useRef(autoCheck);
  const busy = useRef(false);
  const live = useRef({ client, beforeRestart, development, now });
  live.current = { client, beforeRestart, development, now };

  const setStatus = useCallback((next: UpdateStatus) => {
    statusRef.current = next;
    setStatusState(next);
  }, []);

  const check = useCallback(
    async (manual: boolean) => {
      const { client } = live.current;
      if (!client.supported || busy.current) return;
      busy.current = true;
      setStatus({ kind: "checking", manual });
      try {
        let update;
        try {
          update = await client.check();
        } catch (error) {
          if (manual) {
            setStatus({ kind: "error", message: updateErrorText(error) });
          } else {
            console.warn("desktop: update check failed", error);
            setStatus({ kind: "idle" });
          }
          return;
        }
        writeLastUpdateCheck(live.current.now());
        if (update) {
          setStatus({ kind: "available", update });
        } else if (manual) {
          try {
            setStatus({ kind: "upToDate", version: await client.currentVersion() });
          } catch (error) {
            setStatus({ kind: "error", message: updateErrorText(error) });
          }
        } else {
          setStatus({ kind: "idle" });
        }
      } finally {
        busy.current = false;
      }
    },
    [setStatus],
  );

  // Due-checks at 10 s after start and then every hour from that start, while the client is supported.
  useEffect(() => {
    if (!client.supported) return;
    const dueCheck = () => {
      const { development, now } = live.current;
      if (statusRef.current.kind !== "idle") return;
      if (!isUpdateCheckDue({ autoCheck: autoCheckRef.current, development, lastCheckedMs: readLastUpdateCheck(), nowMs: now() }))
        return;
      void check(false);
    };
    let interval: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      dueCheck();
      interval = setInterval(dueCheck, UPDATE_DUE_CHECK_INTERVAL_MS);
    }, FIRST_UPDATE_CHECK_DELAY_MS);
    return () => {
      clearTimeout(first);
      if (interval !== undefined) clearInterval(interval);
    };
  }, [client.supported, check]);

  const relaunchAfterSave = useCallback(async (): Promise<boolean> => {
    const { client, beforeRestart } = live.current;
    if (!(await beforeRestart())) return false;
    await client.relaunch();
    return true;
  }, []);

  const restart = useCallback(() => {
    const current = statusRef.current;
    if (current.kind === "installed") {
      void relaunchAfterSave().catch((error) => setStatus({ kind: "error", message: updateErrorText(error) }));
      return;
    }
    if (current.kind !== "available" || busy.current) return;
    const { update } = current;
    busy.current = true;
    setStatus({ kind: "downloading", update, fraction: null });
    void (async () => {
      try {
        await update.downloadAndInstall((fraction) => setStatus({ kind: "downloading", update, fraction }));
      } catch (error) {
        setStatus({ kind: "error", message: updateErrorText(error) });
        busy.current = false;
        return;
      }
      busy.current = false;
      try {
        if (!(await relaunchAfterSave())) setStatus({ kind: "installed", update });
      } catch (error) {
        setStatus({ kind: "error", message: updateErrorText(error) });
      }
    })();
  }, [relaunchAfterSave, setStatus]);

  const checkNow = useCallback(() => void check(true), [check]);
  const toIdle = useCallback(() => setStatus({ kind: "idle" }), [setStatus]);
  const setAutoCheck = useCallback((on: boolean) => {
    autoCheckRef.current = on;
    setAutoCheckState(on);
    writeAutoCheck(on);
  }, []);

  return { status, checkNow, restart, later: toIdle, dismiss: toIdle, autoCheck, setAutoCheck };
}
