import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EMPTY_PRESENCE } from "./editingPresence";
import type { SyncSnapshot, SyncStatus } from "./syncEngine";
import { useDraftSync, type DraftSyncParams } from "./useDraftSync";
import { useLaunchSyncCheck, type LaunchSyncCheckInput } from "./useLaunchSyncCheck";
import { ACCOUNT, FakeDocument, FakeService, fakeHash, linkFor, ManualClock, settle } from "./testing/fakeSync";

afterEach(cleanup);
const flush = () => act(() => settle());

function snap(status: SyncStatus, extra: Partial<SyncSnapshot> = {}): SyncSnapshot {
  return { status, link: null, foreign: false, missing: false, working: false, notice: null, syncedAt: null, pulledAt: null, ...EMPTY_PRESENCE, failure: null, checking: false, ...extra };
}

describe("useLaunchSyncCheck", () => {
  const base = (over: Partial<LaunchSyncCheckInput>): LaunchSyncCheckInput => ({
    launch: null,
    getLink: async () => linkFor({ id: "d", title: "P", updatedAt: "t" } as never, "x"),
    snapshot: snap({ state: "unlinked" }),
    account: { checking: false, unknown: false, connected: true, refresh: async () => undefined },
    filePath: null,
    loadRevision: 0,
    dirty: false,
    openConflict: () => undefined,
    ...over,
  });

  it("shows a gone linked script only while nothing is open or typed", async () => {
    const launch = { kind: "missing" as const, path: "/s/Pilot.fountain", name: "Pilot.fountain" };
    const { result, rerender } = renderHook((input: LaunchSyncCheckInput) => useLaunchSyncCheck(input), { initialProps: base({ launch }) });
    await flush();
    expect(result.current.scriptGone).toMatchObject({ name: "Pilot.fountain", unreachable: false, unreadable: null });
    rerender(base({ launch, dirty: true }));
    await flush();
    expect(result.current.scriptGone).toBeNull();
  });

  it("never speaks for a last script that was not linked", async () => {
    const launch = { kind: "missing" as const, path: "/s/Pilot.fountain", name: "Pilot.fountain" };
    const { result } = renderHook(() => useLaunchSyncCheck(base({ launch, getLink: async () => null })));
    await flush();
    expect(result.current.scriptGone).toBeNull();
    expect(result.current.dialog).toBeNull();
  });

  it("waits for the account, then explains an offline reopened script once", async () => {
    const launch = { kind: "reopened" as const, path: "/s/P.fountain", revision: 1 };
    const input = base({ launch, filePath: "/s/P.fountain", loadRevision: 1, account: { checking: true, unknown: false, connected: true, refresh: async () => undefined }, snapshot: snap({ state: "offline", draftTitle: "P" }) });
    const { result, rerender } = renderHook((props: LaunchSyncCheckInput) => useLaunchSyncCheck(props), { initialProps: input });
    await flush();
    expect(result.current.dialog).toBeNull();
    rerender({ ...input, account: { ...input.account, checking: false } });
    await flush();
    expect(result.current.dialog).toMatchObject({ reason: "unreachable", sentence: "QuillFrame can't be reached right now." });
    act(() => result.current.dismissDialog());
    rerender({ ...input, account: { ...input.account, checking: false }, snapshot: snap({ state: "offline", draftTitle: "P" }) });
    await flush();
    expect(result.current.dialog).toBeNull();
  });

  it("refreshes the account first when the key was refused, then asks to connect if the same file is open", async () => {
    const launch = { kind: "reopened" as const, path: "/s/P.fountain", revision: 1 };
    const refresh = vi.fn(async () => undefined);
    const input = base({
      launch,
      filePath: "/s/P.fountain",
      loadRevision: 1,
      account: { checking: false, unknown: false, connected: true, refresh },
      snapshot: snap({ state: "notConnected", draftTitle: "P" }, { failure: { kind: "notConnected", message: "x" } }),
    });
    const { result } = renderHook(() => useLaunchSyncCheck(input));
    await flush();
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(result.current.dialog).toMatchObject({ reason: "notConnected" });
  });
});

describe("useDraftSync", () => {
  it("opens the conflict dialog after a manual sync finds one and closes it when the conflict ends", async () => {
    const clock = new ManualClock();
    const service = new FakeService("Desk", clock);
    const path = "/s/Pilot.fountain";
    const doc = new FakeDocument(path, "MINE\n");
    const draft = service.addDraft("Pilot", "BASE\n");
    service.links.set(path, linkFor(draft, "BASE\n"));
    const params: DraftSyncParams = {
      client: service,
      copies: service,
      path,
      loadRevision: 1,
      savedAt: null,
      account: ACCOUNT,
      document: doc.document,
      save: doc.save,
      applyRemote: doc.applyRemote,
      dirty: false,
      hash: fakeHash,
      now: clock.now,
      setTimer: clock.setTimer,
      clearTimer: clock.clearTimer,
    };
    const { result } = renderHook(() => useDraftSync(params));
    await flush();
    // Saved here, unchanged there: the start pushes.
    expect(result.current.snapshot.status.state).toBe("synced");
    service.editRemotely(draft.id, "THEIRS\n");
    doc.text = doc.savedText = "MINE AGAIN\n";
    act(() => result.current.syncNow());
    await flush();
    expect(result.current.snapshot.status.state).toBe("conflict");
    expect(result.current.dialog).toBe("conflict");
    await act(() => result.current.resolve("keepMine"));
    await flush();
    expect(result.current.snapshot.status.state).toBe("synced");
    expect(result.current.dialog).toBeNull();
  });
});
