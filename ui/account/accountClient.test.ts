import { describe, expect, it, vi } from "vitest";
import type { DesktopBridge } from "../desktop/bridge";
import { browserAccountClient, desktopAccountClient } from "./accountClient";

describe("account clients", () => {
  it("the desktop client sends each command without arguments and passes the native error on", async () => {
    const invoke = vi.fn(async (command: string) => {
      if (command === "account_sign_out") throw { kind: "keychain", message: "locked" };
      return command === "account_status" ? { userId: "u", email: null } : null;
    });
    const c = desktopAccountClient({ invoke } as unknown as DesktopBridge);
    await expect(c.status()).resolves.toEqual({ userId: "u", email: null });
    await c.connectStart();
    await c.connectPoll();
    await c.connectCancel();
    await expect(c.openLink()).resolves.toBeUndefined();
    await expect(c.signOut()).rejects.toEqual({ kind: "keychain", message: "locked" });
    expect(invoke.mock.calls).toEqual([
      ["account_status"],
      ["account_connect_start"],
      ["account_connect_poll"],
      ["account_connect_cancel"],
      ["account_open_link"],
      ["account_sign_out"],
    ]);
  });

  it("the stand-alone client has no account and says connecting needs the app", async () => {
    await expect(browserAccountClient.status()).resolves.toBeNull();
    await expect(browserAccountClient.connectStart()).rejects.toEqual({
      kind: "server",
      message: "Connecting needs the installed app.",
      reference: null,
    });
    await expect(browserAccountClient.connectPoll()).resolves.toEqual({ state: "expired" });
    await expect(browserAccountClient.connectCancel()).resolves.toBeNull();
  });
});
