import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AccountClient } from "./accountClient";
import { accountMenuLabel } from "./accountTexts";
import type { AccountStatus, LinkCode, PollOutcome } from "./accountTypes";
import { ANNA, fakeAccountClient, linkCode, type MockAccountClient, type PollAnswer } from "./testing/fakeAccountClient";
import { useAccount } from "./useAccount";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** A promise the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const client = fakeAccountClient;
const code = linkCode;

function start(c: AccountClient) {
  return renderHook(() => useAccount(c));
}
const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

/** The elapsed times (from the start) at which polls were sent, over `span` ms in 1 s steps. */
async function pollTimes(c: MockAccountClient, span: number): Promise<number[]> {
  const times: number[] = [];
  let seen = 0;
  for (let t = 1000; t <= span; t += 1000) {
    await advance(1000);
    if (c.connectPoll.mock.calls.length > seen) {
      seen = c.connectPoll.mock.calls.length;
      times.push(t);
    }
  }
  return times;
}

describe("useAccount: status at start", () => {
  it.each([
    ["answers at once", [ANNA], { status: ANNA, unknown: false }, 1],
    ["fails once, answers on the retry 2 s later", ["fail", ANNA], { status: ANNA, unknown: false }, 2],
    ["fails twice: unknown", ["fail", "fail"], { status: null, unknown: true }, 2],
  ] as const)("%s", async (_, answers, expected, calls) => {
    let n = 0;
    const c = client([], {
      status: vi.fn(async () => {
        const answer = answers[n++];
        if (answer === "fail") throw { kind: "keychain", message: "locked" };
        return answer;
      }),
    });
    const { result } = start(c);
    expect(result.current.checking).toBe(true);
    await flush();
    await advance(1_999);
    expect(c.status).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(c.status).toHaveBeenCalledTimes(calls);
    expect(result.current).toMatchObject({ ...expected, checking: false });
  });

  it("two failed reads give the menu label \"QuillFrame account…\"", async () => {
    const c = client([], { status: vi.fn(async () => Promise.reject("no")) });
    const { result } = start(c);
    await advance(2_000);
    expect(accountMenuLabel(result.current.status, result.current.unknown)).toBe("QuillFrame account…");
  });

  it("a hook gone before the retry sends no second read", async () => {
    const c = client([], { status: vi.fn(async () => Promise.reject("no")) });
    const { unmount } = start(c);
    await flush();
    unmount();
    await advance(5_000);
    expect(c.status).toHaveBeenCalledTimes(1);
  });
});

describe("useAccount: polling pace", () => {
  it.each([
    ["interval 5 s: a poll every 5 s", [{ state: "pending" }], [5, 10, 15, 20]],
    ["a slow-down: every later poll 10 s apart", [{ state: "slowDown" }, { state: "pending" }], [5, 15, 25, 35]],
    ["two slow-downs: 15 s apart after the second", [{ state: "slowDown" }, { state: "slowDown" }, { state: "pending" }], [5, 15, 30, 45]],
    [
      "throttled, retryAfter 30: one wait of 30 s, then 5 s again",
      [{ throws: { kind: "throttled", message: "Slow down.", retryAfter: 30 } }, { state: "pending" }],
      [5, 35, 40, 45],
    ],
    [
      "throttled, retryAfter 2: the interval still holds",
      [{ throws: { kind: "throttled", message: "Slow down.", retryAfter: 2 } }, { state: "pending" }],
      [5, 10, 15, 20],
    ],
    [
      "offline: shown, and polling goes on",
      [{ throws: { kind: "offline", message: "Could not reach QuillFrame: x" } }, { state: "pending" }],
      [5, 10, 15, 20],
    ],
  ] as [string, PollAnswer[], number[]][])("%s", async (_, polls, seconds) => {
    const c = client(polls);
    const { result } = start(c);
    act(() => result.current.startConnect());
    await flush();
    expect(result.current.connect.phase).toBe("waiting");
    const times = await pollTimes(c, seconds[seconds.length - 1] * 1000);
    expect(times).toEqual(seconds.map((s) => s * 1000));
  });

  it("a throttled wait longer than a timer can hold is clamped, not fired at once", async () => {
    const c = client([{ throws: { kind: "throttled", message: "Later.", retryAfter: 10_000_000 } }]);
    const { result } = start(c);
    act(() => result.current.startConnect());
    await advance(5_000);
    expect(c.connectPoll).toHaveBeenCalledTimes(1);
    await advance(24 * 3_600_000);
    expect(c.connectPoll).toHaveBeenCalledTimes(1);
    expect(result.current.error).toMatchObject({ kind: "throttled" });
    await advance(2_147_483_647);
    expect(c.connectPoll).toHaveBeenCalledTimes(2);
  });

  it("the pending error is cleared by the next answer", async () => {
    const c = client([{ throws: { kind: "offline", message: "x" } }, { state: "pending" }]);
    const { result } = start(c);
    act(() => result.current.startConnect());
    await advance(5_000);
    expect(result.current.error).toMatchObject({ kind: "offline" });
    await advance(5_000);
    expect(result.current.error).toBeNull();
  });
});

describe("useAccount: how a flow ends", () => {
  it.each([
    ["connected", [{ state: "connected", account: ANNA }], { phase: "idle" }, ANNA, null],
    ["denied", [{ state: "denied" }], { phase: "denied" }, null, null],
    ["expired", [{ state: "expired" }], { phase: "expired" }, null, null],
    ["keychain failure", [{ throws: { kind: "keychain", message: "locked" } }], { phase: "idle" }, null, "keychain"],
  ] as [string, PollAnswer[], object, AccountStatus | null, string | null][])("%s", async (_, polls, phase, status, errorKind) => {
    const c = client(polls);
    const { result } = start(c);
    act(() => result.current.startConnect());
    await advance(5_000);
    expect(result.current.connect).toEqual(phase);
    expect(result.current.status).toEqual(status);
    expect(result.current.error?.kind ?? null).toBe(errorKind);
    await advance(60_000);
    expect(c.connectPoll).toHaveBeenCalledTimes(1);
  });

  it("a start that fails shows its error and returns to idle; a code not opened marks the browser", async () => {
    const failing = client([], { connectStart: vi.fn(async () => Promise.reject(new Error("boom"))) });
    const a = start(failing);
    act(() => a.result.current.startConnect());
    expect(a.result.current.connect.phase).toBe("starting");
    await flush();
    expect(a.result.current.connect.phase).toBe("idle");
    expect(a.result.current.error).toEqual({ kind: "server", message: "boom", reference: null });

    const closed = client([], { connectStart: vi.fn(async () => code({ opened: false })) });
    const b = start(closed);
    act(() => b.result.current.startConnect());
    await flush();
    expect(b.result.current.browserFailed).toBe(true);
    closed.openLink.mockRejectedValueOnce({ kind: "browser", message: "no" });
    act(() => b.result.current.openLinkAgain());
    await flush();
    expect(b.result.current.browserFailed).toBe(true);
    act(() => b.result.current.openLinkAgain());
    await flush();
    expect(b.result.current.browserFailed).toBe(false);
    expect(closed.openLink).toHaveBeenCalledTimes(2);
  });

  it("opening the page again does nothing outside the waiting phase", async () => {
    const c = client();
    const { result } = start(c);
    act(() => result.current.openLinkAgain());
    await flush();
    expect(c.openLink).not.toHaveBeenCalled();
  });
});

/** A flow waiting on its first poll, which the test answers by hand. */
async function heldFirstPoll() {
  const reply = deferred<PollOutcome>();
  const c = client();
  c.connectPoll.mockImplementationOnce(() => reply.promise);
  const { result } = start(c);
  act(() => result.current.startConnect());
  await advance(5_000);
  return { c, result, reply };
}

describe("useAccount: stale replies", () => {
  it("a start answered after a cancel is ignored, error included", async () => {
    for (const settle of ["answer", "error"] as const) {
      const pending = deferred<LinkCode>();
      const c = client([], { connectStart: vi.fn(() => pending.promise) });
      const { result, unmount } = start(c);
      act(() => result.current.startConnect());
      act(() => result.current.cancelConnect());
      if (settle === "answer") pending.resolve(code());
      else pending.reject({ kind: "cancelled", message: "Connecting was cancelled." });
      await advance(30_000);
      expect(result.current.connect).toEqual({ phase: "idle" });
      expect(result.current.error).toBeNull();
      expect(c.connectPoll).not.toHaveBeenCalled();
      unmount();
    }
  });

  it("a start answered after a newer start is ignored; only the newer flow polls", async () => {
    const first = deferred<LinkCode>();
    const c = client();
    c.connectStart.mockImplementationOnce(() => first.promise);
    const { result } = start(c);
    act(() => result.current.startConnect());
    act(() => result.current.startConnect());
    await flush();
    const newer = result.current.connect;
    first.resolve(code({ userCode: "ZZZZ-ZZZZ", interval: 1 }));
    await flush();
    expect(result.current.connect).toBe(newer);
    await advance(4_999);
    expect(c.connectPoll).not.toHaveBeenCalled();
    await advance(1);
    expect(c.connectPoll).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["denied", { state: "denied" }],
    ["failure", { throws: { kind: "server", message: "Nope." } }],
  ] as [string, PollAnswer][])("a poll answering %s after the dialog closed changes neither phase nor error", async (_, answer) => {
    const { c, result, reply } = await heldFirstPoll();
    act(() => result.current.cancelConnect());
    if ("throws" in answer) reply.reject(answer.throws);
    else reply.resolve(answer);
    await advance(30_000);
    expect(result.current.connect).toEqual({ phase: "idle" });
    expect(result.current.error).toBeNull();
    expect(c.connectPoll).toHaveBeenCalledTimes(1);
  });

  it("a poll answering after a newer attempt leaves the newer flow as it is", async () => {
    const { c, result, reply } = await heldFirstPoll();
    act(() => result.current.startConnect());
    await flush();
    const waiting = result.current.connect;
    reply.resolve({ state: "expired" });
    await flush();
    expect(result.current.connect).toBe(waiting);
    expect(result.current.error).toBeNull();
  });

  it("a late \"connected\" still sets the status, but leaves phase and error alone", async () => {
    const { c, result, reply } = await heldFirstPoll();
    act(() => result.current.cancelConnect());
    // A newer attempt that failed to start: its error stays shown.
    c.connectStart.mockRejectedValueOnce({ kind: "offline", message: "x" });
    act(() => result.current.startConnect());
    await flush();
    reply.resolve({ state: "connected", account: ANNA });
    await flush();
    expect(result.current.status).toEqual(ANNA);
    expect(result.current.connect).toEqual({ phase: "idle" });
    expect(result.current.error).toMatchObject({ kind: "offline" });
  });

  it("a hook that goes away stops polling", async () => {
    const c = client();
    const { result, unmount } = start(c);
    act(() => result.current.startConnect());
    await advance(5_000);
    unmount();
    await advance(60_000);
    expect(c.connectPoll).toHaveBeenCalledTimes(1);
  });
});

describe("useAccount: cancel, refresh and sign-out", () => {
  it("cancel asks the native side and takes a status it answers", async () => {
    const c = client([], { connectCancel: vi.fn(async () => ANNA) });
    const { result } = start(c);
    act(() => result.current.startConnect());
    await flush();
    act(() => result.current.cancelConnect());
    await flush();
    expect(c.connectCancel).toHaveBeenCalledTimes(1);
    expect(result.current.status).toEqual(ANNA);
  });

  it("refresh reads the status again; a failure is ignored", async () => {
    const c = client();
    const { result } = start(c);
    await flush();
    c.status.mockResolvedValueOnce(ANNA);
    act(() => result.current.refresh());
    await flush();
    expect(result.current.status).toEqual(ANNA);
    c.status.mockRejectedValueOnce("no");
    act(() => result.current.refresh());
    await flush();
    expect(result.current.status).toEqual(ANNA);
  });

  it("sign-out: success clears the status; failure shows the error and re-reads the status", async () => {
    const c = client([], { status: vi.fn(async () => ANNA) });
    const { result } = start(c);
    await flush();
    c.signOut.mockRejectedValueOnce({ kind: "keychain", message: "locked" });
    let answer: boolean | undefined;
    await act(async () => void (answer = await result.current.signOut()));
    expect(answer).toBe(false);
    expect(result.current).toMatchObject({ status: ANNA, busy: false, error: { kind: "keychain" } });
    expect(c.status).toHaveBeenCalledTimes(2);

    await act(async () => void (answer = await result.current.signOut()));
    expect(answer).toBe(true);
    expect(result.current).toMatchObject({ status: null, busy: false, error: null });
  });
});
