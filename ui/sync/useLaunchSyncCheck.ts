import { useCallback, useEffect, useRef, useState } from "react";
import type { LaunchNotice } from "./syncHost";
import { launchDecision, launchSentence, type LaunchProblem } from "./launchCheck";
import type { SyncSnapshot } from "./syncEngine";
import type { FileLink } from "./syncTypes";

export interface ScriptGone {
  path: string;
  name: string;
  unreadable: string | null;
  unreachable: boolean;
  revision: number;
}

export interface LaunchSyncCheckInput {
  launch: LaunchNotice | null;
  getLink: (path: string) => Promise<FileLink | null>;
  snapshot: SyncSnapshot;
  account: { checking: boolean; unknown: boolean; connected: boolean; refresh: () => Promise<unknown> | void };
  filePath: string | null;
  loadRevision: number;
  dirty: boolean;
  openConflict: () => void;
}

export interface LaunchSyncCheck {
  dialog: LaunchProblem | null;
  dismissDialog: () => void;
  scriptGone: ScriptGone | null;
  dismissScriptGone: () => void;
}

/** Once after start-up: says why a reopened linked script cannot sync, or that its file is gone. */
export function useLaunchSyncCheck(input: LaunchSyncCheckInput): LaunchSyncCheck {
  const handled = useRef(new Set<string>());
  const [pending, setPending] = useState<{ path: string; revision: number } | null>(null);
  const [problem, setProblem] = useState<LaunchProblem | null>(null);
  const [gone, setGone] = useState<ScriptGone | null>(null);
  const refreshing = useRef(false);
  const latest = useRef(input);
  latest.current = input;

  const { launch } = input;
  useEffect(() => {
    if (!launch || handled.current.has(launch.path)) return;
    let current = true;
    latest.current.getLink(launch.path).then(
      (link) => {
        if (!current || !link) return;
        const now = latest.current;
        if (launch.kind === "reopened") {
          setPending({ path: launch.path, revision: launch.revision });
          return;
        }
        handled.current.add(launch.path);
        if (now.filePath !== null || now.dirty) return;
        setGone({
          path: launch.path,
          name: launch.name,
          unreadable: launch.kind === "unreadable" ? launch.message : null,
          unreachable: launch.kind === "unreachable",
          revision: now.loadRevision,
        });
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [launch]);

  const { snapshot, filePath, loadRevision } = input;
  const { checking, unknown, connected } = input.account;
  useEffect(() => {
    if (!pending) return;
    if (filePath !== pending.path || loadRevision !== pending.revision) {
      setPending(null);
      return;
    }
    const decision = launchDecision(snapshot, { checking, unknown, connected });
    if (decision.kind === "wait") return;
    const settle = (reason: LaunchProblem["reason"] | null) => {
      handled.current.add(pending.path);
      setPending(null);
      if (reason) setProblem({ reason, sentence: launchSentence(reason, latest.current.snapshot), ...pending });
    };
    if (decision.kind === "ok") settle(null);
    else if (decision.kind === "conflict") {
      settle(null);
      latest.current.openConflict();
    } else if (decision.kind === "problem") settle(decision.reason);
    else if (!refreshing.current) {
      refreshing.current = true;
      void Promise.resolve(latest.current.account.refresh())
        .catch(() => undefined)
        .then(() => {
          refreshing.current = false;
          const now = latest.current;
          if (now.filePath !== pending.path || now.loadRevision !== pending.revision || handled.current.has(pending.path)) return;
          settle(decision.reason);
        });
    }
  }, [pending, snapshot, filePath, loadRevision, checking, unknown, connected]);

  const { dirty } = input;
  useEffect(() => {
    if (gone && (filePath !== null || loadRevision !== gone.revision || dirty)) setGone(null);
  }, [gone, filePath, loadRevision, dirty]);

  const dismissDialog = useCallback(() => setProblem(null), []);
  const dismissScriptGone = useCallback(() => setGone(null), []);
  const shown = problem && problem.path === filePath && problem.revision === loadRevision ? problem : null;
  const goneShown = gone && filePath === null && !dirty && loadRevision === gone.revision ? gone : null;
  return { dialog: shown, dismissDialog, scriptGone: goneShown, dismissScriptGone };
}
