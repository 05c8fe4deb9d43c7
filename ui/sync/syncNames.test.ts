import { describe, expect, it } from "vitest";
import { contentHash } from "./contentHash";
import { createSyncCopies } from "./syncCopies";
import { syncErrorText, toSyncError } from "./syncErrors";
import { copyFileName, copyPlace, draftFileName, titleFromTitlePage } from "./syncNames";
import { browserSyncClient, desktopSyncClient } from "./syncClient";
import { SITE_HOST } from "../config/siteHost";
import type { SyncClient } from "./syncTypes";
import type { DesktopBridge } from "../desktop/bridge";

describe("syncErrorText", () => {
  it.each([
    [{ kind: "offline", message: "native" }, "Can't reach QuillFrame. Check your connection."],
    [{ kind: "notConnected", message: "native" }, "This computer is not connected to QuillFrame."],
    [{ kind: "missing", message: "native" }, `This draft was deleted on ${SITE_HOST}. Your file is untouched. Choose Stop syncing this file to carry on without it.`],
    [{ kind: "updateRequired", message: "native", minVersion: "1.4.0" }, "Update QuillFrame Writer to version 1.4.0 or later to keep syncing. Your file keeps saving on this computer."],
    [{ kind: "tooLarge", message: "native" }, "This script is too large to sync. It keeps saving on this computer."],
    [{ kind: "throttled", message: "Busy.", retryAfter: 61 }, "Busy. Syncing tries again in 2 minutes."],
    [{ kind: "throttled", message: "Busy.", retryAfter: 60 }, "Busy. Syncing tries again in 1 minute."],
    [{ kind: "throttled", message: "Busy.", retryAfter: 0 }, "Busy. Syncing tries again in 1 minute."],
    [{ kind: "keychain", message: "native" }, "The system keychain couldn't be read, so this script can't sync right now."],
    [{ kind: "server", message: "<b>Down</b>" }, "<b>Down</b>"],
    [{ kind: "storage", message: "Disk full." }, "Disk full."],
  ])("%o", (error, text) => {
    expect(syncErrorText(error)).toBe(text);
  });

  it("turns anything thrown into a record", () => {
    expect(toSyncError("boom")).toEqual({ kind: "server", message: "boom", reference: null });
    expect(toSyncError(new Error("bad"))).toEqual({ kind: "server", message: "bad", reference: null });
    const record = { kind: "offline", message: "x" };
    expect(toSyncError(record)).toBe(record);
  });
});

describe("file names", () => {
  it.each([
    ["", "Untitled.fountain"],
    ["...", "Untitled.fountain"],
    ["Act: One?", "Act One.fountain"],
    ["CON", "CON script.fountain"],
    ["aux.draft", "aux script.draft.fountain"],
    ["Pilot.fountain", "Pilot.fountain"],
    ["Pilot.TXT", "Pilot.fountain"],
    ["  The\n\tEnd . ", "The End.fountain"],
    ["\u00e9".repeat(100), "\u00e9".repeat(90) + ".fountain"],
    ["a".repeat(150), "a".repeat(100) + ".fountain"],
  ])("draftFileName(%j) is %j", (title, name) => {
    expect(draftFileName(title)).toBe(name);
  });

  it("names a copy after the script, the label and the local time", () => {
    expect(copyFileName("Pilot.fountain", "this computer's copy", new Date(2025, 2, 3, 9, 5))).toBe(
      "Pilot (this computer's copy 2025-03-03 09.05).fountain",
    );
    expect(copyPlace({ path: "/a/b.fountain", name: "b.fountain", beside: true })).toBe("\u201cb.fountain\u201d, beside this script");
    expect(copyPlace({ path: "/a/b.fountain", name: "b.fountain", beside: false })).toBe("\u201cb.fountain\u201d (/a/b.fountain)");
  });

  it.each([
    ["Title: **BIG** _Fish_\n  The Return\nAuthor: A", "BIG Fish The Return"],
    ["INT. HOUSE - DAY", "Fallback"],
    ["Author: A\n\nTitle: Late", "Fallback"],
    ["Title:\n   \nTitle: Second", "Fallback"],
    ["Credit: by\nTITLE: ***\ntitle: Real\r\n", "Real"],
  ])("titleFromTitlePage(%j)", (text, title) => {
    expect(titleFromTitlePage(text, "Fallback")).toBe(title);
  });

  it("hashes the UTF-8 bytes with SHA-256", async () => {
    expect(await contentHash("abc")).toBe("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    expect(await contentHash("\u00e9")).toMatch(/^[0-9a-f]{64}$/);
  });
});

describe("copies", () => {
  function client(overrides: Partial<SyncClient>): SyncClient {
    return { ...browserSyncClient(), ...overrides };
  }

  it.each(["/home/w/Pilot.fountain", "/HOME/w/./x/../PILOT.fountain", "\\home\\w\\Pilot.fountain"])(
    "refuses a copy that would be the script itself (%s)",
    async (copyPath) => {
      const copies = createSyncCopies(client({ saveCopy: async () => ({ path: copyPath, name: "Pilot.fountain", beside: true }) }));
      await expect(copies.saveCopy("/home/w/Pilot.fountain", "n", "t")).rejects.toThrow(
        "The copy would have been this script itself, so it was not saved.",
      );
    },
  );

  it("asks where to save when the copy beside the script fails, and a cancel says the copy was not saved", async () => {
    const warn = console.warn;
    console.warn = () => undefined;
    try {
      const asked = createSyncCopies(
        client({
          saveCopy: async () => Promise.reject({ kind: "storage", message: "no" }),
          saveCopyAs: async () => ({ path: "/elsewhere/c.fountain", name: "c.fountain", beside: false }),
        }),
      );
      expect(await asked.saveCopy("/home/w/Pilot.fountain", "n", "t")).toMatchObject({ name: "c.fountain" });
      const cancelled = createSyncCopies(client({ saveCopy: async () => Promise.reject("no"), saveCopyAs: async () => null }));
      await expect(cancelled.saveCopy("/home/w/Pilot.fountain", "n", "t")).rejects.toThrow("The copy was not saved.");
    } finally {
      console.warn = warn;
    }
  });
});

describe("clients", () => {
  it("sends each method as its command with the argument object", async () => {
    const sent: unknown[] = [];
    const bridge = { isDesktop: () => true, invoke: async (...args: unknown[]) => (sent.push(args), null) } as unknown as DesktopBridge;
    const sync = desktopSyncClient(bridge);
    await sync.listDrafts();
    await sync.push({ id: "d", fountainSource: "t", baseUpdatedAt: "u" });
    await sync.sessionCheckIn("d", true, false);
    await sync.saveCopy("/p", "n", "c");
    expect(sent).toEqual([
      ["sync_list_drafts"],
      ["sync_push", { request: { id: "d", fountainSource: "t", baseUpdatedAt: "u" } }],
      ["sync_session_check_in", { id: "d", wantsEdit: true, takeOver: false }],
      ["sync_save_copy", { path: "/p", suggestedName: "n", contents: "c" }],
    ]);
  });

  it("stand-alone, links are empty and requests need the installed app", async () => {
    const sync = browserSyncClient();
    expect(await sync.getLink("/p")).toBeNull();
    expect(await sync.linkedPaths(["/p"])).toEqual([]);
    await expect(sync.listDrafts()).rejects.toEqual({ kind: "notConnected", message: "Syncing needs the installed app." });
    await expect(sync.saveCopy("/p", "n", "c")).rejects.toEqual({ kind: "storage", message: "Copies need the installed app." });
  });
});
