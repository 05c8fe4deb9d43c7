import { TAKE_OVER_FAILED } from "./editingPresence";
import { SITE_HOST } from "../config/siteHost";
import type { SyncSnapshot } from "./syncEngine";
import { shortTime } from "./syncTimes";
import type { SessionOther } from "./syncTypes";

export interface SyncViewState {
  snapshot: SyncSnapshot;
  connected: boolean;
  saved: boolean;
  justPulled?: boolean;
}

export interface SyncActions {
  openLink(): void;
  openConflict(): void;
  openDetails(): void;
  syncNow(): void;
  unlink(): void;
  takeOver(): void;
  openConnect(): void;
  save(): void;
  openFrom(): void;
  stopSyncing(): void;
}

export type SyncMenuEntry =
  | { id: string; label: string; onClick: () => void; disabledReason?: undefined }
  | { id: string; label: string; disabledReason: string; onClick?: undefined };

export interface SyncBadge {
  label: string;
  isPublished: boolean;
  onClick: () => void;
  hint: string;
}

const CONNECT_FIRST = "Connect to QuillFrame first";

function entry(id: string, label: string, onClick: () => void): SyncMenuEntry {
  return { id, label, onClick };
}

function disabled(id: string, label: string, disabledReason: string): SyncMenuEntry {
  return { id, label, disabledReason };
}

/** The sync entries of the File menu. */
export function syncMenuEntries(view: SyncViewState, actions: SyncActions): SyncMenuEntry[] {
  const { snapshot, connected, saved } = view;
  const openFrom = connected
    ? entry("sync_open_from", "Open from QuillFrame…", actions.openFrom)
    : disabled("sync_open_from", "Open from QuillFrame…", CONNECT_FIRST);
  if (snapshot.link === null) {
    const put = "Put this script on QuillFrame…";
    const link = !saved
      ? disabled("sync_link", put, "Save the script first")
      : connected
        ? entry("sync_link", put, actions.openLink)
        : disabled("sync_link", put, CONNECT_FIRST);
    return [openFrom, link];
  }
  const entries: SyncMenuEntry[] = [];
  if (snapshot.editingElsewhere) {
    entries.push(
      snapshot.takingOver
        ? disabled("sync_take_over", "Take over editing", "Taking over…")
        : entry("sync_take_over", "Take over editing", actions.takeOver),
    );
  }
  entries.push(openFrom);
  if (connected && !snapshot.foreign) entries.push(entry("sync_now", "Sync now", actions.syncNow));
  else entries.push(disabled("sync_now", "Sync now", snapshot.foreign ? "Set up by another account" : CONNECT_FIRST));
  entries.push(entry("sync_unlink", "Stop syncing this file", actions.stopSyncing));
  return entries;
}

function alsoOpen(others: SessionOther[]): string {
  if (others.length === 0) return "";
  const [a, b] = others;
  if (others.length === 1) return `Also open on ${a.label}.`;
  if (others.length === 2) return `Also open on ${a.label} and ${b.label}.`;
  return `Also open on ${a.label} and ${others.length - 1} others.`;
}

/** The in-step sentence of the synced badge. */
function inStep(snapshot: SyncSnapshot, quoted: string, now: Date): string {
  const time = shortTime(snapshot.syncedAt, now);
  const also = alsoOpen(snapshot.others);
  return `In step with ${quoted} on QuillFrame${time ? ` as of ${time}` : ""}.${also ? ` ${also}` : ""}`;
}

const nothing = () => undefined;

/** The title bar's versions badge: what it says, what a click does and the hint behind it. */
export function syncBadge(view: SyncViewState, actions: SyncActions, now: Date = new Date()): SyncBadge {
  const { snapshot, connected, saved, justPulled } = view;
  const status = snapshot.status;
  const title = "draftTitle" in status ? status.draftTitle : "";
  const quoted = title === "" ? "" : `\u201c${title}\u201d`;
  const badge = (label: string, onClick: () => void, hint: string, isPublished = false): SyncBadge => ({ label, isPublished, onClick, hint });
  const elsewhere = snapshot.editingElsewhere;
  if (elsewhere && snapshot.takingOver) {
    return badge("Taking over…", nothing, "Taking over editing here. The latest text is coming down first.");
  }
  if (elsewhere) {
    const failed = snapshot.takeOverFailed ? `${TAKE_OVER_FAILED} ` : "";
    const subject = quoted === "" ? "This script is" : `${quoted} is`;
    return badge(
      `Being edited on ${elsewhere.label}`,
      actions.takeOver,
      `${failed}${subject} open on ${elsewhere.label}, where it is being edited. This script has nothing unsent. Click to take over editing here.`,
    );
  }
  switch (status.state) {
    case "unlinked":
      if (!connected) {
        return badge("Not connected", actions.openConnect, "This computer is not connected to QuillFrame. Click to connect it and sync this script.");
      }
      return saved
        ? badge("Not on QuillFrame", actions.openLink, "This script is only on this computer. Click to put it on QuillFrame.")
        : badge("Not on QuillFrame", actions.save, "Save this script to a file before putting it on QuillFrame. Click to save.");
    case "notConnected":
      return snapshot.foreign
        ? badge(
            "Another account",
            actions.openConnect,
            "This script syncs with a draft in another QuillFrame account. It keeps saving on this computer. Click to see who is connected.",
          )
        : badge(
            "Not connected",
            actions.openConnect,
            `This script syncs with ${quoted} when this computer is connected. It keeps saving on this computer. Click to connect.`,
          );
    case "synced":
      return justPulled
        ? badge(
            "Updated from QuillFrame",
            actions.syncNow,
            `The draft changed on ${SITE_HOST} and this script now has its text. ${inStep(snapshot, quoted, now)} Click to sync now.`,
            true,
          )
        : badge("Synced", actions.syncNow, `${inStep(snapshot, quoted, now)} Click to sync now.`, true);
    case "pending":
      return badge("Changes to sync", actions.syncNow, `Saved here. Going to ${quoted} on QuillFrame in a moment. Click to sync now.`);
    case "syncing":
      return badge("Syncing…", nothing, `Syncing with ${quoted} on QuillFrame.`);
    case "offline":
      return badge(
        "Can't reach QuillFrame",
        actions.syncNow,
        "Can't reach QuillFrame. The script keeps saving on this computer and syncing tries again by itself. Click to try again now.",
      );
    case "conflict":
      return badge(
        "Conflict",
        actions.openConflict,
        `This script and ${quoted} on QuillFrame both changed. Click to choose which to keep. Nothing is lost while you decide.`,
      );
    case "updateRequired":
      return badge(
        "Update to keep syncing",
        actions.openDetails,
        "This version of the app is too old to sync. The script keeps saving on this computer. Click for details.",
      );
    case "error":
      return badge("Sync problem", actions.openDetails, `${status.message} Click for details.`);
  }
}
