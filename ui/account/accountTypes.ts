/** The connected account as the native core reports it. */
export interface AccountStatus {
  userId: string;
  email: string | null;
}

/** A device-link code: what the writer confirms in the browser. */
export interface LinkCode {
  userCode: string;
  verificationUri: string;
  verificationUriComplete: string;
  /** The link page was opened in the browser. */
  opened: boolean;
  expiresIn: number;
  /** Seconds between polls. */
  interval: number;
}

export type PollOutcome =
  | { state: "pending" }
  | { state: "slowDown" }
  | { state: "connected"; account: AccountStatus }
  | { state: "denied" }
  | { state: "expired" };

export type AccountErrorKind = "throttled" | "offline" | "server" | "keychain" | "browser" | "cancelled";

/** A failed account command. `kind` is one of `AccountErrorKind`, but any text the native core sends is kept. */
export interface AccountError {
  kind: AccountErrorKind | (string & {});
  message: string;
  reference?: string | null;
  retryAfter?: number | null;
}

export type ConnectPhase =
  | { phase: "idle" }
  | { phase: "starting" }
  | { phase: "waiting"; code: LinkCode }
  | { phase: "denied" }
  | { phase: "expired" };

/** The page's account state and the connect flow's actions. */
export interface AccountState {
  status: AccountStatus | null;
  /** The first status read has not settled. */
  checking: boolean;
  /** The status could not be read at start (after one retry). */
  unknown: boolean;
  connect: ConnectPhase;
  /** A sign-out is running. */
  busy: boolean;
  error: AccountError | null;
  /** The link page did not open in the browser. */
  browserFailed: boolean;
  startConnect(): void;
  cancelConnect(): void;
  openLinkAgain(): void;
  refresh(): void;
  /** True when this computer was disconnected. */
  signOut(): Promise<boolean>;
  clearError(): void;
}
