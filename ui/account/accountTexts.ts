import type { AccountError, AccountStatus } from "./accountTypes";

/** Any failure as an account error record: records of the native core pass unchanged. */
export function toAccountError(value: unknown): AccountError {
  if (value !== null && typeof value === "object" && "kind" in value && "message" in value) return value as AccountError;
  const message = value instanceof Error ? value.message : String(value);
  return { kind: "server", message, reference: null };
}

/** The sentence the writer reads for an account error. */
export function accountErrorText(error: AccountError): string {
  const message = String(error.message);
  switch (error.kind) {
    case "throttled": {
      const minutes = Math.max(1, Math.ceil((Number(error.retryAfter) || 0) / 60));
      return `${message} You can try again in ${minutes} minute${minutes === 1 ? "" : "s"}.`;
    }
    case "server": {
      const reference = typeof error.reference === "string" ? error.reference : "";
      return reference ? `${message} (Reference ${reference.slice(0, 8)})` : message;
    }
    case "offline":
      return "Can't reach QuillFrame. Check your connection.";
    case "keychain":
      return `This computer's keychain would not store the connection: ${message}`;
    default:
      return message;
  }
}

/** The File menu's account entry. */
export function accountMenuLabel(status: AccountStatus | null, unknown = false): string {
  if (!status) return unknown ? "QuillFrame account…" : "Connect to QuillFrame…";
  return status.email ? `Connected as ${status.email}…` : "Connected to QuillFrame…";
}
