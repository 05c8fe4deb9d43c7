import { desktopBridge, type DesktopBridge } from "../desktop/bridge";
import type { SyncClient } from "./syncTypes";

/** The native command behind each client method. */
export const SYNC_COMMANDS = {
  listDrafts: "sync_list_drafts",
  getDraft: "sync_get_draft",
  createDraft: "sync_create_draft",
  push: "sync_push",
  getLink: "sync_link_get",
  setLink: "sync_link_set",
  removeLink: "sync_link_remove",
  saveCopy: "sync_save_copy",
  saveCopyAs: "sync_save_copy_as",
  saveDraftAs: "sync_save_draft_as",
  sessionCheckIn: "sync_session_check_in",
  sessionLeave: "sync_session_leave",
  pairedFiles: "sync_paired_files",
  linkedPaths: "sync_linked_paths",
  keptAside: "sync_links_kept_aside",
} as const satisfies Record<keyof SyncClient, string>;

/** The client over the native core: one command per method, rejections passed on as the core gave them. */
export function desktopSyncClient(bridge: DesktopBridge = desktopBridge): SyncClient {
  const c = SYNC_COMMANDS;
  return {
    listDrafts: () => bridge.invoke(c.listDrafts),
    getDraft: (id) => bridge.invoke(c.getDraft, { id }),
    createDraft: (draft) => bridge.invoke(c.createDraft, { draft }),
    push: (request) => bridge.invoke(c.push, { request }),
    getLink: (path) => bridge.invoke(c.getLink, { path }),
    setLink: (path, link) => bridge.invoke(c.setLink, { path, link }),
    removeLink: (path) => bridge.invoke(c.removeLink, { path }),
    saveCopy: (path, suggestedName, contents) => bridge.invoke(c.saveCopy, { path, suggestedName, contents }),
    saveCopyAs: (path, suggestedName, contents) => bridge.invoke(c.saveCopyAs, { path, suggestedName, contents }),
    saveDraftAs: (suggestedName, contents) => bridge.invoke(c.saveDraftAs, { suggestedName, contents }),
    sessionCheckIn: (id, wantsEdit, takeOver) => bridge.invoke(c.sessionCheckIn, { id, wantsEdit, takeOver }),
    sessionLeave: (id) => bridge.invoke(c.sessionLeave, { id }),
    pairedFiles: (draftIds) => bridge.invoke(c.pairedFiles, { draftIds }),
    linkedPaths: (paths) => bridge.invoke(c.linkedPaths, { paths }),
    keptAside: () => bridge.invoke(c.keptAside),
  };
}

const NEEDS_APP = { kind: "notConnected", message: "Syncing needs the installed app." };
const COPIES_NEED_APP = { kind: "storage", message: "Copies need the installed app." };

/** The stand-alone page: nothing is linked, and every request says syncing needs the installed app. */
export function browserSyncClient(): SyncClient {
  const refuse = () => Promise.reject({ ...NEEDS_APP });
  const refuseCopy = () => Promise.reject({ ...COPIES_NEED_APP });
  return {
    listDrafts: refuse,
    getDraft: refuse,
    createDraft: refuse,
    push: refuse,
    getLink: async () => null,
    setLink: refuse,
    removeLink: refuse,
    saveCopy: refuseCopy,
    saveCopyAs: refuseCopy,
    saveDraftAs: refuse,
    sessionCheckIn: refuse,
    sessionLeave: async () => undefined,
    pairedFiles: async () => ({}),
    linkedPaths: async () => [],
    keptAside: async () => null,
  };
}

export function createSyncClient(bridge: DesktopBridge = desktopBridge): SyncClient {
  return bridge.isDesktop() ? desktopSyncClient(bridge) : browserSyncClient();
}
