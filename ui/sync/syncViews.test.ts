import { describe, expect, it, vi } from "vitest";
import { EMPTY_PRESENCE } from "./editingPresence";
import { launchDecision } from "./launchCheck";
import { SITE_HOST } from "../config/siteHost";
import type { SyncSnapshot, SyncStatus } from "./syncEngine";
import { syncBadge, syncMenuEntries, type SyncActions } from "./syncViews";
import type { FileLink, SessionOther } from "./syncTypes";

const LINK: FileLink = { draftId: "d", draftTitle: "Pilot", userId: "u", baseUpdatedAt: "t", syncedHash: "h", linkedAt: "t" };

function snap(status: SyncStatus, extra: Partial<SyncSnapshot> = {}): SyncSnapshot {
  return {
    status,
    link: status.state === "unlinked" ? null : LINK,
    foreign: false,
    missing: false,
    working: false,
    notice: null,
    syncedAt: null,
    pulledAt: null,
    ...EMPTY_PRESENCE,
    failure: null,
    checking: false,
    ...extra,
  };
}

function actions(): SyncActions {
  const names = ["openLink", "openConflict", "openDetails", "syncNow", "unlink", "takeOver", "openConnect", "save", "openFrom", "stopSyncing"];
  return Object.fromEntries(names.map((name) => [name, vi.fn()])) as unknown as SyncActions;
}

const t = "Pilot";
const others = (...labels: string[]): SessionOther[] => labels.map((label) => ({ kind: "desktop", label, lastSeenAt: "x" }));

describe("syncBadge", () => {
  type Case = [string, SyncSnapshot, { connected?: boolean; saved?: boolean; justPulled?: boolean }, string, keyof SyncActions | null, string];
  const cases: Case[] = [
    ["taking over", snap({ state: "synced", draftTitle: t, at: "x" }, { editingElsewhere: { label: "Laptop" }, takingOver: true }), {}, "Taking over…", null,
      "Taking over editing here. The latest text is coming down first."],
    ["edited elsewhere after a failed take-over", snap({ state: "synced", draftTitle: t, at: "x" }, { editingElsewhere: { label: "Laptop" }, takeOverFailed: true }), {},
      "Being edited on Laptop", "takeOver",
      "Couldn't take over. Try again. \u201cPilot\u201d is open on Laptop, where it is being edited. This script has nothing unsent. Click to take over editing here."],
    ["unlinked and saved", snap({ state: "unlinked" }), {}, "Not on QuillFrame", "openLink", "This script is only on this computer. Click to put it on QuillFrame."],
    ["unlinked and unsaved", snap({ state: "unlinked" }), { saved: false }, "Not on QuillFrame", "save", "Save this script to a file before putting it on QuillFrame. Click to save."],
    ["unlinked, no account", snap({ state: "unlinked" }), { connected: false }, "Not connected", "openConnect",
      "This computer is not connected to QuillFrame. Click to connect it and sync this script."],
    ["another account", snap({ state: "notConnected", draftTitle: t }, { foreign: true }), {}, "Another account", "openConnect",
      "This script syncs with a draft in another QuillFrame account. It keeps saving on this computer. Click to see who is connected."],
    ["not connected", snap({ state: "notConnected", draftTitle: t }), { connected: false }, "Not connected", "openConnect",
      "This script syncs with \u201cPilot\u201d when this computer is connected. It keeps saving on this computer. Click to connect."],
    ["synced with two others", snap({ state: "synced", draftTitle: t, at: "x" }, { others: others("A", "B") }), {}, "Synced", "syncNow",
      "In step with \u201cPilot\u201d on QuillFrame. Also open on A and B. Click to sync now."],
    ["synced with four others", snap({ state: "synced", draftTitle: t, at: "x" }, { others: others("A", "B", "C", "D") }), {}, "Synced", "syncNow",
      "In step with \u201cPilot\u201d on QuillFrame. Also open on A and 3 others. Click to sync now."],
    ["just pulled", snap({ state: "synced", draftTitle: t, at: "x" }), { justPulled: true }, "Updated from QuillFrame", "syncNow",
      `The draft changed on ${SITE_HOST} and this script now has its text. In step with \u201cPilot\u201d on QuillFrame. Click to sync now.`],
    ["pending", snap({ state: "pending", draftTitle: t }), {}, "Changes to sync", "syncNow", "Saved here. Going to \u201cPilot\u201d on QuillFrame in a moment. Click to sync now."],
    ["syncing", snap({ state: "syncing", draftTitle: t }), {}, "Syncing…", null, "Syncing with \u201cPilot\u201d on QuillFrame."],
    ["offline", snap({ state: "offline", draftTitle: t }), {}, "Can't reach QuillFrame", "syncNow",
      "Can't reach QuillFrame. The script keeps saving on this computer and syncing tries again by itself. Click to try again now."],
    ["conflict", snap({ state: "conflict", draftTitle: t, theirs: {} as never }), {}, "Conflict", "openConflict",
      "This script and \u201cPilot\u201d on QuillFrame both changed. Click to choose which to keep. Nothing is lost while you decide."],
    ["update required", snap({ state: "updateRequired", draftTitle: t, minVersion: "2.0.0" }), {}, "Update to keep syncing", "openDetails",
      "This version of the app is too old to sync. The script keeps saving on this computer. Click for details."],
    ["error", snap({ state: "error", draftTitle: t, message: "Oops.", reference: null }), {}, "Sync problem", "openDetails", "Oops. Click for details."],
  ];
  it.each(cases)("%s", (_name, snapshot, view, label, click, hint) => {
    const acts = actions();
    const badge = syncBadge({ snapshot, connected: view.connected ?? true, saved: view.saved ?? true, justPulled: view.justPulled }, acts);
    expect(badge.label).toBe(label);
    expect(badge.hint).toBe(hint);
    expect(badge.isPublished).toBe(snapshot.status.state === "synced" && !snapshot.editingElsewhere);
    badge.onClick();
    for (const [name, fn] of Object.entries(acts)) expect(fn).toHaveBeenCalledTimes(name === click ? 1 : 0);
  });

  it("says when it was last in step, with the date when it is not today", () => {
    const now = new Date(2026, 11, 13, 15, 0);
    const today = syncBadge({ snapshot: snap({ state: "synced", draftTitle: t, at: "x" }, { syncedAt: new Date(2026, 11, 13, 9, 5).toISOString() }), connected: true, saved: true }, actions(), now);
    expect(today.hint).toMatch(/^In step with \u201cPilot\u201d on QuillFrame as of \S+ ?\S*\. Click/);
    const earlier = syncBadge({ snapshot: snap({ state: "synced", draftTitle: t, at: "x" }, { syncedAt: new Date(2026, 10, 2, 9, 5).toISOString() }), connected: true, saved: true }, actions(), now);
    expect(earlier.hint).toContain(", ");
  });
});

describe("syncMenuEntries", () => {
  const view = (snapshot: SyncSnapshot, connected = true, saved = true) => syncMenuEntries({ snapshot, connected, saved }, actions());
  const shape = (entries: ReturnType<typeof syncMenuEntries>) => entries.map((e) => [e.id, e.label, e.disabledReason ?? "enabled"]);

  it("offers opening and putting a script on the service while it is not linked", () => {
    expect(shape(view(snap({ state: "unlinked" }), true, false))).toEqual([
      ["sync_open_from", "Open from QuillFrame…", "enabled"],
      ["sync_link", "Put this script on QuillFrame…", "Save the script first"],
    ]);
    expect(shape(view(snap({ state: "unlinked" }), false, true))).toEqual([
      ["sync_open_from", "Open from QuillFrame…", "Connect to QuillFrame first"],
      ["sync_link", "Put this script on QuillFrame…", "Connect to QuillFrame first"],
    ]);
  });

  it("offers take-over, sync now and stop syncing for a linked script", () => {
    const elsewhere = snap({ state: "synced", draftTitle: t, at: "x" }, { editingElsewhere: { label: "Laptop" } });
    expect(shape(view(elsewhere))).toEqual([
      ["sync_take_over", "Take over editing", "enabled"],
      ["sync_open_from", "Open from QuillFrame…", "enabled"],
      ["sync_now", "Sync now", "enabled"],
      ["sync_unlink", "Stop syncing this file", "enabled"],
    ]);
    expect(shape(view({ ...elsewhere, takingOver: true }))[0]).toEqual(["sync_take_over", "Take over editing", "Taking over…"]);
    const foreign = snap({ state: "notConnected", draftTitle: t }, { foreign: true });
    expect(shape(view(foreign))[1]).toEqual(["sync_now", "Sync now", "Set up by another account"]);
    expect(shape(view(snap({ state: "notConnected", draftTitle: t }), false))[1]).toEqual(["sync_now", "Sync now", "Connect to QuillFrame first"]);
  });
});

describe("launchDecision", () => {
  const account = { checking: false, unknown: false, connected: true };
  it.each([
    ["account still checked", snap({ state: "offline", draftTitle: t }), { ...account, checking: true }, { kind: "wait" }],
    ["synced", snap({ state: "synced", draftTitle: t, at: "x" }), account, { kind: "ok" }],
    ["conflict", snap({ state: "conflict", draftTitle: t, theirs: {} as never }), account, { kind: "conflict" }],
    ["offline", snap({ state: "offline", draftTitle: t }), account, { kind: "problem", reason: "unreachable" }],
    ["foreign", snap({ state: "notConnected", draftTitle: t }, { foreign: true }), account, { kind: "problem", reason: "foreign" }],
    ["key refused", snap({ state: "notConnected", draftTitle: t }, { failure: { kind: "notConnected", message: "x" } }), account, { kind: "refresh", reason: "notConnected" }],
    ["connected, link not yet read", snap({ state: "notConnected", draftTitle: t }), account, { kind: "wait" }],
    ["signed out", snap({ state: "notConnected", draftTitle: t }), { ...account, connected: false }, { kind: "problem", reason: "notConnected" }],
    ["missing", snap({ state: "error", draftTitle: t, message: "m", reference: null }, { missing: true }), account, { kind: "problem", reason: "missing" }],
    ["keychain", snap({ state: "error", draftTitle: t, message: "m", reference: null }, { failure: { kind: "keychain", message: "k" } }), account, { kind: "problem", reason: "keychain" }],
    ["throttled", snap({ state: "error", draftTitle: t, message: "m", reference: null }, { failure: { kind: "throttled", message: "k" } }), account, { kind: "problem", reason: "unreachable" }],
    ["too large", snap({ state: "error", draftTitle: t, message: "m", reference: null }, { failure: { kind: "tooLarge", message: "k" } }), account, { kind: "problem", reason: "other" }],
    ["pending", snap({ state: "pending", draftTitle: t }), account, { kind: "wait" }],
  ])("%s", (_name, snapshot, acc, decision) => {
    expect(launchDecision(snapshot, acc)).toEqual(decision);
  });
});
