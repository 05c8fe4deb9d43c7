import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AvailableUpdate, UpdateClient } from "./updateClient";
import { UPDATE_HOST } from "../config/updateHost";
import { UPDATE_CHECK_PREFERENCE, UPDATE_LAST_CHECK_KEY } from "./updatePreferences";
import { useUpdater } from "./useUpdater";

const HOUR = 3_600_000;
const DAY = 86_400_000;
const START = 1_800_000_000_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function update(overrides: Partial<AvailableUpdate> = {}): AvailableUpdate {
  return { version: "0.3.0", notes: "", date: null, downloadAndInstall: vi.fn(async () => undefined), ...overrides };
}

function client(overrides: Partial<UpdateClient> = {}): UpdateClient {
  return {
    supported: true,
    canCheck: vi.fn(async () => true),
    currentVersion: vi.fn(async () => "0.2.6"),
    check: vi.fn(async () => null),
    relaunch: vi.fn(async () => undefined),
    ...overrides,
  };
}

function start(c: UpdateClient, beforeRestart = vi.fn(async () => true)) {
  return renderHook(() => useUpdater({ client: c, beforeRestart }));
}

const flush = () => act(async () => undefined);
const advance = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

describe("useUpdater: automatic checks", () => {
  it("first start ever: one check 10 s after start, which writes the last check time", async () => {
    const c = client();
    const { result } = start(c);
    await advance(9_999);
    expect(c.check).not.toHaveBeenCalled();
    await advance(1);
    expect(c.check).toHaveBeenCalledTimes(1);
    expect(result.current.status).toEqual({ kind: "idle" });
    expect(localStorage.getItem(UPDATE_LAST_CHECK_KEY)).toBe(String(START + 10_000));
    await advance(HOUR);
    expect(c.check).toHaveBeenCalledTimes(1); // not due again for a day
  });

  it("a check 23 h 59 min ago: nothing at 10 s, a check at the due-check 1 h after start", async () => {
    localStorage.setItem(UPDATE_LAST_CHECK_KEY, String(START - DAY + 60_000));
    const c = client();
    start(c);
    await advance(10_000);
    expect(c.check).not.toHaveBeenCalled();
    await advance(HOUR);
    expect(c.check).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a last check in the future", () => localStorage.setItem(UPDATE_LAST_CHECK_KEY, String(START + DAY)), 1],
    ["a stored last check of \"abc\"", () => localStorage.setItem(UPDATE_LAST_CHECK_KEY, "abc"), 1],
    ["automatic checks off", () => localStorage.setItem(UPDATE_CHECK_PREFERENCE.key, "false"), 0],
  ])("%s", async (_what, arrange, checks) => {
    arrange();
    const c = client();
    start(c);
    await advance(10_000 + 3 * HOUR);
    expect(c.check).toHaveBeenCalledTimes(checks);
  });

  it("a failed automatic check is silent, keeps the last check time and is tried at the next due-check", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const c = client({ check: vi.fn(async () => Promise.reject("tcp connect error")) });
    const { result } = start(c);
    await advance(10_000);
    expect(result.current.status).toEqual({ kind: "idle" });
    expect(warn).toHaveBeenCalledWith("desktop: update check failed", "tcp connect error");
    expect(localStorage.getItem(UPDATE_LAST_CHECK_KEY)).toBeNull();
    await advance(HOUR);
    expect(c.check).toHaveBeenCalledTimes(2);
  });

  it("an unsupported client never checks, even when asked", async () => {
    const c = client({ supported: false });
    const { result } = start(c);
    act(() => result.current.checkNow());
    await advance(10_000 + HOUR);
    expect(c.check).not.toHaveBeenCalled();
    expect(result.current.status).toEqual({ kind: "idle" });
  });

  it("setAutoCheck stores the switch and the due-checks follow it", async () => {
    const c = client();
    const { result } = start(c);
    act(() => result.current.setAutoCheck(false));
    expect(result.current.autoCheck).toBe(false);
    expect(localStorage.getItem(UPDATE_CHECK_PREFERENCE.key)).toBe("false");
    await advance(10_000 + HOUR);
    expect(c.check).not.toHaveBeenCalled();
  });
});

describe("useUpdater: manual checks", () => {
  it("with nothing newer, up to date with the running version; with a failure, the error text", async () => {
    const c = client();
    const { result } = start(c);
    act(() => result.current.checkNow());
    expect(result.current.status).toEqual({ kind: "checking", manual: true });
    await flush();
    expect(result.current.status).toEqual({ kind: "upToDate", version: "0.2.6" });
    c.check = vi.fn(async () => Promise.reject("invalid signature"));
    act(() => result.current.checkNow());
    await flush();
    expect(result.current.status).toEqual({ kind: "error", message: "The update could not be verified, so it was not installed." });
  });

  it("a build without an update key says it cannot check, never that an update was refused", async () => {
    // The native check's own words on a build without a (usable) key, from Help › Check for Updates… or About › Check now.
    for (const native of [
      "Updates cannot be verified: this build has no update public key.",
      "Updates cannot be verified: the update public key is not a minisign public key.",
    ]) {
      const c = client({ check: vi.fn(async () => Promise.reject(native)) });
      const { result, unmount } = start(c);
      act(() => result.current.checkNow());
      await flush();
      expect(result.current.status).toEqual({ kind: "error", message: "This build cannot check for updates." });
      unmount();
    }
  });

  it("a version that cannot be read after a check with no update ends in an error", async () => {
    const c = client({ currentVersion: vi.fn(async () => Promise.reject("app version unavailable")) });
    const { result } = start(c);
    act(() => result.current.checkNow());
    await flush();
    expect(result.current.status).toEqual({ kind: "error", message: "Could not check for updates: app version unavailable" });
  });

  it("a second check while one runs does nothing", async () => {
    let answer!: (u: AvailableUpdate | null) => void;
    const c = client({ check: vi.fn(() => new Promise<AvailableUpdate | null>((r) => (answer = r))) });
    const { result } = start(c);
    act(() => result.current.checkNow());
    act(() => result.current.checkNow());
    expect(c.check).toHaveBeenCalledTimes(1);
    const found = update();
    await act(async () => answer(found));
    expect(result.current.status).toEqual({ kind: "available", update: found });
    act(() => result.current.later());
    expect(result.current.status).toEqual({ kind: "idle" });
  });
});

describe("useUpdater: download, install and restart", () => {
  async function available(c: UpdateClient, beforeRestart = vi.fn(async () => true)) {
    const hook = start(c, beforeRestart);
    act(() => hook.result.current.checkNow());
    await flush();
    return hook;
  }

  it("downloads with its fractions, saves first and then restarts", async () => {
    let report!: (f: number | null) => void;
    let finish!: () => void;
    const found = update({
      downloadAndInstall: vi.fn((onFraction) => ((report = onFraction), new Promise<void>((r) => (finish = r)))),
    });
    const c = client({ check: vi.fn(async () => found) });
    const beforeRestart = vi.fn(async () => true);
    const { result } = await available(c, beforeRestart);
    act(() => result.current.restart());
    expect(result.current.status).toEqual({ kind: "downloading", update: found, fraction: null });
    act(() => report(0.42));
    expect(result.current.status).toEqual({ kind: "downloading", update: found, fraction: 0.42 });
    act(() => result.current.checkNow()); // busy: nothing
    expect(c.check).toHaveBeenCalledTimes(1);
    await act(async () => finish());
    expect(beforeRestart).toHaveBeenCalledTimes(1);
    expect(c.relaunch).toHaveBeenCalledTimes(1);
  });

  it("a save the writer cancelled leaves the update installed, and Restart now asks again", async () => {
    const c = client({ check: vi.fn(async () => update()) });
    const beforeRestart = vi.fn(async () => false);
    const { result } = await available(c, beforeRestart);
    act(() => result.current.restart());
    await flush();
    expect(result.current.status.kind).toBe("installed");
    expect(c.relaunch).not.toHaveBeenCalled();
    beforeRestart.mockResolvedValue(true);
    act(() => result.current.restart());
    await flush();
    expect(c.relaunch).toHaveBeenCalledTimes(1);
  });

  it("a failed download shows the error text and drops the update", async () => {
    const found = update({ downloadAndInstall: vi.fn(async () => Promise.reject("The update server timed out: it stopped answering.")) });
    const { result } = await available(client({ check: vi.fn(async () => found) }));
    act(() => result.current.restart());
    await flush();
    expect(result.current.status).toEqual({ kind: "error", message: `Could not reach ${UPDATE_HOST}. Check your connection and try again.` });
  });

  it("restart does nothing unless an update is available or installed", async () => {
    const c = client();
    const { result } = start(c);
    act(() => result.current.restart());
    await flush();
    expect(result.current.status).toEqual({ kind: "idle" });
    expect(c.relaunch).not.toHaveBeenCalled();
  });
});
