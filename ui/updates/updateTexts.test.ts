import { describe, expect, it, vi } from "vitest";
import type { AvailableUpdate } from "./updateClient";
import { updateErrorText } from "./updateErrorText";
import { updateNotice } from "./updateNotice";
import { isUpdateCheckDue, readLastUpdateCheck, UPDATE_LAST_CHECK_KEY } from "./updatePreferences";
import type { UpdateStatus } from "./updateStatus";

const HOST = "updates.example";
const UNREACHABLE = `Could not reach ${HOST}. Check your connection and try again.`;
const UNVERIFIED = "The update could not be verified, so it was not installed.";
const NO_KEY = "This build cannot check for updates.";

describe("updateErrorText", () => {
  it.each([
    ["tcp connect error", UNREACHABLE],
    ["Network request failed", UNREACHABLE],
    ["Failed to fetch", UNREACHABLE],
    ["DNS lookup failed", UNREACHABLE],
    ["Could not resolve the update server's name (x).", UNREACHABLE],
    ["request TIMEOUT", UNREACHABLE],
    ["os error: TimedOut", UNREACHABLE],
    ["the request took too long and had to time out", UNREACHABLE],
    ["The update server timed out: it stopped answering.", UNREACHABLE],
    ["you are offline", UNREACHABLE],
    ["invalid signature", UNVERIFIED],
    ["The update could not be verified: the update's signature was made with another key.", UNVERIFIED],
    ["bad PubKey", UNVERIFIED],
    // A build without a usable update key checks nothing: no update was refused.
    ["Updates cannot be verified: this build has no update public key.", NO_KEY],
    ["Updates cannot be verified: the update public key is not a minisign public key.", NO_KEY],
    // The network words win over the signature words.
    ["network error while fetching the signature", UNREACHABLE],
    ["The update server answered 500 for the update manifest.", "Could not check for updates: The update server answered 500 for the update manifest."],
    ["", "Could not check for updates: "],
  ])("%j", (message, text) => {
    expect(updateErrorText(message, HOST)).toBe(text);
    expect(updateErrorText(new Error(message), HOST)).toBe(text);
  });

  it("takes the text form of a value that is not an error", () => {
    expect(updateErrorText(42, HOST)).toBe("Could not check for updates: 42");
    expect(updateErrorText({ message: "dns" }, HOST)).toBe(UNREACHABLE);
  });
});

const HOUR = 3_600_000;
const DAY = 86_400_000;
const NOW = 1_800_000_000_000;

describe("isUpdateCheckDue", () => {
  it.each([
    ["never checked", true, false, null, true],
    ["checked 23 h 59 min ago", true, false, NOW - DAY + 60_000, false],
    ["checked exactly 24 h ago", true, false, NOW - DAY, true],
    ["checked 25 h ago", true, false, NOW - DAY - HOUR, true],
    ["checked a moment ago", true, false, NOW - 1, false],
    ["a last check in the future (clock set back)", true, false, NOW + 1, true],
    ["automatic checks off", false, false, null, false],
    ["development", true, true, null, false],
  ])("%s", (_what, autoCheck, development, lastCheckedMs, due) => {
    expect(isUpdateCheckDue({ autoCheck, development, lastCheckedMs, nowMs: NOW })).toBe(due);
  });

  it.each([
    [null, null],
    ["abc", null],
    ["Infinity", null],
    ["1765000000000", 1765000000000],
  ])("a stored last check of %j reads as %j", (stored, read) => {
    const store = { read: (key: string) => (key === UPDATE_LAST_CHECK_KEY ? stored : null), write: () => undefined };
    expect(readLastUpdateCheck(store)).toBe(read);
  });

  it("a store that fails reads as never checked", () => {
    const store = { read: () => { throw new Error("denied"); }, write: () => undefined };
    expect(readLastUpdateCheck(store)).toBeNull();
  });
});

const update = (notes = ""): AvailableUpdate => ({ version: "1.5.0", notes, date: null, downloadAndInstall: async () => undefined });

describe("updateNotice", () => {
  const updater = { restart: vi.fn(), later: vi.fn() };
  it.each<[string, UpdateStatus, string | null, "info" | "error" | null]>([
    ["idle", { kind: "idle" }, null, null],
    ["a manual check", { kind: "checking", manual: true }, "Checking for updates…", "info"],
    ["an automatic check", { kind: "checking", manual: false }, null, null],
    ["up to date", { kind: "upToDate", version: "1.4.0" }, "You're up to date. QuillFrame Writer 1.4.0 is the latest version.", "info"],
    ["available", { kind: "available", update: update() }, "QuillFrame Writer 1.5.0 is ready to install.", "info"],
    ["downloading, size unknown", { kind: "downloading", update: update(), fraction: null }, "Downloading QuillFrame Writer 1.5.0…", "info"],
    ["downloading, 42 %", { kind: "downloading", update: update(), fraction: 0.42 }, "Downloading QuillFrame Writer 1.5.0… 42%", "info"],
    ["downloading, started", { kind: "downloading", update: update(), fraction: 0 }, "Downloading QuillFrame Writer 1.5.0… 0%", "info"],
    ["installed", { kind: "installed", update: update() }, "QuillFrame Writer 1.5.0 is installed and takes effect next time the app starts.", "info"],
    ["an error", { kind: "error", message: UNVERIFIED }, UNVERIFIED, "error"],
  ])("%s", (_what, status, message, kind) => {
    const notice = updateNotice(status, updater);
    expect(notice?.message ?? null).toBe(message);
    expect(notice?.kind ?? null).toBe(kind);
  });

  it("an available update offers Restart to update and Later, and its notes as text under What's new", () => {
    const notice = updateNotice({ kind: "available", update: update("Faster saving.") }, updater)!;
    expect(notice.actions?.map((a) => [a.label, a.run])).toEqual([
      ["Restart to update", updater.restart],
      ["Later", updater.later],
    ]);
    expect(notice.detail).toEqual({ summary: "What's new", text: "Faster saving." });
    expect(updateNotice({ kind: "available", update: update() }, updater)!.detail).toBeUndefined();
  });

  it("an installed update offers Restart now", () => {
    const notice = updateNotice({ kind: "installed", update: update() }, updater)!;
    expect(notice.action).toEqual({ label: "Restart now", run: updater.restart });
  });
});
