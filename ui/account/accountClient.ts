import { desktopBridge, type DesktopBridge } from "../desktop/bridge";
import { pickService } from "../desktop/pick-service";
import type { AccountError, AccountStatus, LinkCode, PollOutcome } from "./accountTypes";

/** The account link of this computer, over the native account commands. */
export interface AccountClient {
  status(): Promise<AccountStatus | null>;
  connectStart(): Promise<LinkCode>;
  connectPoll(): Promise<PollOutcome>;
  connectCancel(): Promise<AccountStatus | null>;
  openLink(): Promise<void>;
  signOut(): Promise<void>;
}

/** Each command is sent without arguments; a rejection carries the native error record. */
export function desktopAccountClient(bridge: DesktopBridge = desktopBridge): AccountClient {
  const { invoke } = bridge;
  return {
    status: () => invoke<AccountStatus | null>("account_status"),
    connectStart: () => invoke<LinkCode>("account_connect_start"),
    connectPoll: () => invoke<PollOutcome>("account_connect_poll"),
    connectCancel: () => invoke<AccountStatus | null>("account_connect_cancel"),
    openLink: async () => {
      await invoke("account_open_link");
    },
    signOut: async () => {
      await invoke("account_sign_out");
    },
  };
}

export const STANDALONE_CONNECT_ERROR: AccountError = {
  kind: "server",
  message: "Connecting needs the installed app.",
  reference: null,
};

/** Outside the desktop program there is no account: connecting explains why, the rest answers empty. */
export const browserAccountClient: AccountClient = {
  status: async () => null,
  connectStart: () => Promise.reject({ ...STANDALONE_CONNECT_ERROR }),
  connectPoll: async () => ({ state: "expired" }),
  connectCancel: async () => null,
  openLink: async () => undefined,
  signOut: async () => undefined,
};

export function createAccountClient(): AccountClient {
  return pickService(() => desktopAccountClient(), () => browserAccountClient);
}
