import { describe, expect, it, vi } from "vitest";
import type { DesktopBridge } from "../desktop/bridge";
import { browserUpdateClient, desktopUpdateClient, downloadProgress, UPDATER_DOWNLOAD_EVENT, type DownloadEvent } from "./updateClient";

describe("downloadProgress", () => {
  it.each<[string, DownloadEvent[], (number | null)[]]>([
    ["known size", [{ event: "Started", data: { contentLength: 200 } }, { event: "Progress", data: { chunkLength: 50 } },
      { event: "Progress", data: { chunkLength: 100 } }, { event: "Finished" }], [0, 0.25, 0.75, 1]],
    ["unknown size", [{ event: "Started", data: { contentLength: null } }, { event: "Progress", data: { chunkLength: 50 } },
      { event: "Finished" }], [null, null, 1]],
    ["a length of 0 counts as unknown", [{ event: "Started", data: { contentLength: 0 } }, { event: "Progress", data: { chunkLength: 5 } }], [null, null]],
    ["more than announced stops at 1", [{ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 15 } }], [0, 1]],
  ])("%s", (_what, events, fractions) => {
    const seen: (number | null)[] = [];
    const report = downloadProgress((f) => seen.push(f));
    events.forEach(report);
    expect(seen).toEqual(fractions);
  });
});

function fakeBridge(record: unknown) {
  const listeners = new Map<string, (payload: unknown) => void>();
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    if (command === "plugin:updater|check") return record;
    if (command === "plugin:updater|download_and_install") {
      const deliver = listeners.get(UPDATER_DOWNLOAD_EVENT)!;
      deliver({ id: 99, event: "Started", data: { contentLength: 10 } }); // another download's event
      deliver({ id: args?.rid, event: "Started", data: { contentLength: 4 } });
      deliver({ id: args?.rid, event: "Progress", data: { chunkLength: 2 } });
      deliver({ id: args?.rid, event: "Finished", data: null });
      return null;
    }
    throw `unexpected ${command}`;
  });
  const stop = vi.fn();
  const bridge = {
    invoke,
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      listeners.set(event, handler);
      return stop;
    }),
    appVersion: vi.fn(async () => "0.2.6"),
    restart: vi.fn(async () => undefined),
  } as unknown as DesktopBridge;
  return { bridge, invoke, stop };
}

describe("desktopUpdateClient", () => {
  it("makes an update of the updater's answer and follows its own download's events", async () => {
    const { bridge, invoke, stop } = fakeBridge({ rid: 3, version: "0.2.9", date: null, body: "  Faster.\n ", currentVersion: "0.2.6" });
    const client = desktopUpdateClient(bridge);
    expect(client.supported).toBe(true);
    expect(await client.currentVersion()).toBe("0.2.6");
    const update = (await client.check())!;
    expect([update.version, update.notes, update.date]).toEqual(["0.2.9", "Faster.", null]);
    const fractions: (number | null)[] = [];
    await update.downloadAndInstall((f) => fractions.push(f));
    expect(fractions).toEqual([0, 0.5, 1]);
    expect(invoke).toHaveBeenCalledWith("plugin:updater|download_and_install", { rid: 3 });
    expect(stop).toHaveBeenCalled();
  });

  it("answers none when nothing is newer, and notes as an empty text when there are none", async () => {
    expect(await desktopUpdateClient(fakeBridge(null).bridge).check()).toBeNull();
    const update = await desktopUpdateClient(fakeBridge({ rid: 1, version: "1.0.0", date: "d", body: null }).bridge).check();
    expect(update?.notes).toBe("");
  });
});

describe("browserUpdateClient", () => {
  it("has nothing to update", async () => {
    expect(browserUpdateClient.supported).toBe(false);
    expect(await browserUpdateClient.currentVersion()).toBe("0.0.0-browser");
    expect(await browserUpdateClient.check()).toBeNull();
  });
});
