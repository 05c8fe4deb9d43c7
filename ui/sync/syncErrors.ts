import { SITE_HOST } from "../config/siteHost";
import type { SyncError } from "./syncTypes";

/** Any rejection as a sync error record: records pass as they are, anything else is a server error. */
export function toSyncError(value: unknown): SyncError {
  if (value !== null && typeof value === "object" && "kind" in value && "message" in value) return value as SyncError;
  const message = value instanceof Error ? value.message : String(value);
  return { kind: "server", message, reference: null };
}

export const KEYCHAIN_SENTENCE = "The system keychain couldn't be read, so this script can't sync right now.";

export function updateRequiredSentence(minVersion: string | undefined): string {
  return `Update QuillFrame Writer to version ${minVersion ?? ""} or later to keep syncing. Your file keeps saving on this computer.`;
}

/** The sentence the writer reads for a sync error. */
export function syncErrorText(error: SyncError): string {
  switch (error.kind) {
    case "offline":
      return "Can't reach QuillFrame. Check your connection.";
    case "notConnected":
      return "This computer is not connected to QuillFrame.";
    case "missing":
      return `This draft was deleted on ${SITE_HOST}. Your file is untouched. Choose Stop syncing this file to carry on without it.`;
    case "updateRequired":
      return updateRequiredSentence(error.minVersion);
    case "tooLarge":
      return "This script is too large to sync. It keeps saving on this computer.";
    case "throttled": {
      const minutes = Math.max(1, Math.ceil((error.retryAfter ?? 0) / 60));
      return `${error.message} Syncing tries again in ${minutes} ${minutes === 1 ? "minute" : "minutes"}.`;
    }
    case "keychain":
      return KEYCHAIN_SENTENCE;
    default:
      return error.message;
  }
}

/** The server reference of an error, for kind "server" only. */
export function referenceOf(error: SyncError): string | null {
  return error.kind === "server" ? error.reference ?? null : null;
}
