import { UPDATE_HOST } from "../config/updateHost";

const UNREACHABLE = ["network", "fetch", "dns", "resolve", "connect", "timeout", "timedout", "time out", "timed out", "offline"];
const UNVERIFIED = ["signature", "pubkey", "public key"];
// The native check refuses before asking the server when the build carries no usable update key (a
// release build until the maker provides one): no update was found, let alone refused.
const NO_KEY = ["updates cannot be verified", "no update public key"];
export const NO_UPDATE_KEY_TEXT = "This build cannot check for updates.";

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error !== null && typeof error === "object" && typeof (error as { message?: unknown }).message === "string")
    return (error as { message: string }).message;
  return String(error);
}

/** The sentence shown for a failed check, download or install. */
export function updateErrorText(error: unknown, host: string = UPDATE_HOST): string {
  const message = messageOf(error);
  const lower = message.toLowerCase();
  if (NO_KEY.some((words) => lower.includes(words))) return NO_UPDATE_KEY_TEXT;
  if (UNREACHABLE.some((word) => lower.includes(word)))
    return `Could not reach ${host}. Check your connection and try again.`;
  if (UNVERIFIED.some((word) => lower.includes(word))) return "The update could not be verified, so it was not installed.";
  return `Could not check for updates: ${message}`;
}
