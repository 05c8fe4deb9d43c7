import type { SyncSnapshot } from "./syncEngine";
import { KEYCHAIN_SENTENCE } from "./syncErrors";

export type LaunchProblemReason = "unreachable" | "keychain" | "notConnected" | "missing" | "foreign" | "updateRequired" | "other";

export interface LaunchProblem {
  reason: LaunchProblemReason;
  sentence: string;
  path: string;
  revision: number;
}

export interface LaunchAccount {
  checking: boolean;
  unknown: boolean;
  connected: boolean;
}

export type LaunchDecision =
  | { kind: "wait" }
  | { kind: "ok" }
  | { kind: "conflict" }
  | { kind: "refresh"; reason: "notConnected" }
  | { kind: "problem"; reason: LaunchProblemReason };

const SENTENCES: Record<Exclude<LaunchProblemReason, "other">, string> = {
  unreachable: "QuillFrame can't be reached right now.",
  keychain: KEYCHAIN_SENTENCE,
  notConnected: "This computer is no longer connected to your account.",
  missing: "The draft this script was synced with no longer exists on QuillFrame.",
  foreign: "This script was synced under a different account.",
  updateRequired: "Update QuillFrame Writer to keep syncing.",
};

export function launchSentence(reason: LaunchProblemReason, snapshot: SyncSnapshot): string {
  if (reason !== "other") return SENTENCES[reason];
  return snapshot.status.state === "error" ? snapshot.status.message : "";
}

/** What the first sync of a reopened script says about it, once it has said anything. */
export function launchDecision(snapshot: SyncSnapshot, account: LaunchAccount): LaunchDecision {
  if (account.checking || account.unknown) return { kind: "wait" };
  const failure = snapshot.failure?.kind;
  switch (snapshot.status.state) {
    case "synced":
      return { kind: "ok" };
    case "conflict":
      return { kind: "conflict" };
    case "offline":
      return { kind: "problem", reason: "unreachable" };
    case "updateRequired":
      return { kind: "problem", reason: "updateRequired" };
    case "notConnected":
      if (snapshot.foreign) return { kind: "problem", reason: "foreign" };
      if (!account.connected) return { kind: "problem", reason: "notConnected" };
      return failure === "notConnected" ? { kind: "refresh", reason: "notConnected" } : { kind: "wait" };
    case "error":
      if (snapshot.missing) return { kind: "problem", reason: "missing" };
      if (failure === "keychain") return { kind: "problem", reason: "keychain" };
      if (failure === "server" || failure === "throttled") return { kind: "problem", reason: "unreachable" };
      return { kind: "problem", reason: "other" };
    default:
      return { kind: "wait" };
  }
}
