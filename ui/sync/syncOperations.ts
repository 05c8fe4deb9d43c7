import { SITE_HOST } from "../config/siteHost";
import { referenceOf, syncErrorText, toSyncError } from "./syncErrors";
import type { DraftSyncEngine } from "./syncEngine";
import { copyFileName, copyPlace, draftFileName } from "./syncNames";
import type { Draft, DraftSummary, FileLink, SavedCopy, SyncAccount } from "./syncTypes";

export type LinkResult = { ok: true; conflict: boolean } | { ok: false; message: string };
export type OpenDraftResult =
  | { state: "opened"; path: string }
  | { state: "cancelled" }
  | { state: "failed"; message: string; reference: string | null };
export type ResolveChoice = "keepMine" | "keepTheirs" | "saveTheirsAsCopy";

export const SAVE_FIRST = "Save this script to a file before putting it on QuillFrame.";
export const CONNECT_FIRST = "Connect to QuillFrame first.";
const NOTHING_CHANGED = "Nothing was changed.";
const KEPT_TYPING_LINK = "You kept typing, so nothing was changed. Choose the draft again when you are ready.";
const BLANK_UNSAVED =
  "The draft is in the editor, but the file could not be written, so it is not syncing yet. Save the script, then choose the draft again.";
export const CANNOT_OPEN_DRAFTS = "Drafts cannot be opened here.";
const ACCOUNT_CHANGED = "The connected account changed, so nothing was opened.";
const NOTHING_OPENED = "Nothing was opened.";
const RESOLVE_UNSAVED = "This script could not be saved, so nothing was changed. Save it, then choose again.";
export const CHANGED_AGAIN = "The draft changed again on QuillFrame. Choose again.";

function reasonOf(error: unknown): string {
  if (error instanceof Error) return error.message || "Something went wrong.";
  if (typeof error === "string") return error || "Something went wrong.";
  if (error !== null && typeof error === "object" && "message" in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return "Something went wrong.";
}

function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

/** The account's drafts, straight from the service; a refused key makes the account look again. */
export async function listDrafts(engine: DraftSyncEngine): Promise<DraftSummary[]> {
  try {
    return await engine.client.listDrafts();
  } catch (error) {
    if (toSyncError(error).kind === "notConnected") engine.onNotConnected();
    throw error;
  }
}

/** The link of a file to a draft, as this account agrees on it now. */
function linkTo(engine: DraftSyncEngine, draft: DraftSummary, userId: string, syncedHash: string): FileLink {
  return {
    draftId: draft.id,
    draftTitle: draft.title,
    userId,
    baseUpdatedAt: draft.updatedAt,
    syncedHash,
    linkedAt: engine.now().toISOString(),
  };
}

interface LinkPart {
  link?: FileLink;
  theirs?: Draft;
  pulled?: string;
  refused?: string;
}

function linkFrame(
  engine: DraftSyncEngine,
  own: (path: string, account: SyncAccount, saved: string, g: number) => Promise<LinkPart | null>,
): Promise<LinkResult> {
  const g = engine.generation;
  return engine.command<LinkResult>(async () => {
    const nothing: LinkResult = { ok: false, message: NOTHING_CHANGED };
    const path = engine.path;
    const account = engine.account;
    if (path === null) return { ok: false, message: SAVE_FIRST };
    if (account === null) return { ok: false, message: CONNECT_FIRST };
    if (!engine.alive(g)) return nothing;
    let part: LinkPart | null;
    try {
      if (engine.dirty()) {
        await engine.host.save();
        if (!engine.alive(g)) return nothing;
      }
      const doc = engine.host.document();
      if (doc.path !== path || doc.text !== doc.savedText) return { ok: false, message: SAVE_FIRST };
      part = await own(path, account, doc.savedText, g);
      if (!engine.alive(g) || part === null) return nothing;
      if (part.refused !== undefined) return { ok: false, message: part.refused };
      if (!part.link) return nothing;
      await engine.client.setLink(path, part.link);
      if (!engine.alive(g)) return nothing;
      engine.cancelTimers();
      engine.link = part.link;
      engine.answered = null;
      engine.stop = null;
      engine.needsPull = false;
      engine.inStepText = part.theirs ? null : part.pulled ?? doc.savedText;
      if (part.pulled !== undefined) engine.markPulled(part.pulled);
      if (part.theirs) engine.setConflict(part.theirs);
      else engine.markInStep(part.pulled ?? doc.savedText);
      return { ok: true, conflict: part.theirs !== undefined };
    } catch (error) {
      const failure = toSyncError(error);
      if (failure.kind === "notConnected") engine.onNotConnected();
      return { ok: false, message: syncErrorText(failure) };
    }
  }, { ok: false, message: NOTHING_CHANGED });
}

/** Puts the open script on the service as a new draft and links the file to it. */
export function linkNew(engine: DraftSyncEngine, title: string): Promise<LinkResult> {
  return linkFrame(engine, async (_path, account, saved) => {
    const draft = await engine.client.createDraft({ title, fountainSource: saved });
    return { link: linkTo(engine, draft, account.userId, await engine.hash(saved)) };
  });
}

/** Links the open script to a draft already there; a different text is left for the writer to decide. */
export function linkExisting(engine: DraftSyncEngine, draftId: string): Promise<LinkResult> {
  return linkFrame(engine, async (path, account, saved, g) => {
    const draft = await engine.client.getDraft(draftId);
    const [mine, theirs] = await Promise.all([engine.hash(saved), engine.hash(draft.fountainSource)]);
    if (!engine.alive(g)) return null;
    const link = (syncedHash: string) => linkTo(engine, draft, account.userId, syncedHash);
    if (mine === theirs) return { link: link(mine) };
    if (saved.trim() !== "") return { link: link(""), theirs: draft };
    engine.following += 1;
    try {
      const result = await engine.host.applyRemote(path, draft.fountainSource, saved);
      if (result === "applied") {
        // Agreed on the text as the document holds it (the editor's own line breaks).
        const held = engine.here(path)?.savedText ?? draft.fountainSource;
        return { link: link(held === draft.fountainSource ? theirs : await engine.hash(held)), pulled: held };
      }
      if (result === "unsaved") return { refused: BLANK_UNSAVED };
      if (result === "changed") return { refused: KEPT_TYPING_LINK };
      return { refused: NOTHING_CHANGED };
    } finally {
      engine.following -= 1;
    }
  });
}

/** Saves a draft to a new file, opens it and links it. */
export function openDraft(engine: DraftSyncEngine, draftId: string): Promise<OpenDraftResult> {
  const initial: OpenDraftResult = { state: "failed", message: NOTHING_OPENED, reference: null };
  return engine.command<OpenDraftResult>(async () => {
    const account = engine.account;
    if (account === null) return { state: "failed", message: CONNECT_FIRST, reference: null };
    let written: string | null = null;
    try {
      const draft = await engine.client.getDraft(draftId);
      const hash = await engine.hash(draft.fountainSource);
      // Opening replaces the document, so the guard is the account, not the document generation.
      if (engine.account?.userId !== account.userId) return { state: "failed", message: ACCOUNT_CHANGED, reference: null };
      const result = await engine.host.openDraftFile(draft.fountainSource, () =>
        engine.client.saveDraftAs(draftFileName(draft.title), draft.fountainSource),
      );
      if (result.state === "cancelled") return { state: "cancelled" };
      if (result.state === "failed") return { state: "failed", message: result.message, reference: null };
      written = result.path;
      if (result.state === "kept") {
        return {
          state: "failed",
          message: `The draft was saved as \u201c${result.name}\u201d, but it was not opened because this script has unsaved changes. Open it from the File menu, then choose its draft to sync it.`,
          reference: null,
        };
      }
      // The link agrees on the text as the opened document holds it (the editor's own line breaks).
      const held = engine.here(result.path)?.savedText ?? draft.fountainSource;
      const agreed = held === draft.fountainSource ? hash : await engine.hash(held);
      try {
        await engine.client.setLink(result.path, linkTo(engine, draft, account.userId, agreed));
      } catch (error) {
        return {
          state: "failed",
          message: `The draft is open and saved as \u201c${fileNameOf(result.path)}\u201d, but syncing could not be set up. ${syncErrorText(toSyncError(error))} Choose the draft again from the File menu.`,
          reference: null,
        };
      }
      return { state: "opened", path: result.path };
    } catch (error) {
      const failure = toSyncError(error);
      if (failure.kind === "notConnected") engine.onNotConnected();
      return { state: "failed", message: syncErrorText(failure), reference: referenceOf(failure) };
    } finally {
      if (written !== null && written === engine.path) engine.restart();
    }
  }, initial);
}

/** Stops syncing the open file: its link is removed; the file and the draft stay as they are. */
export function unlink(engine: DraftSyncEngine): Promise<void> {
  const g = engine.generation;
  const path = engine.path;
  return engine.command(async () => {
    if (!engine.alive(g) || path === null || engine.link === null) return;
    try {
      await engine.client.removeLink(path);
    } catch (error) {
      if (engine.alive(g)) engine.say("error", syncErrorText(toSyncError(error)));
      return;
    }
    if (!engine.alive(g)) return;
    engine.cancelTimers();
    engine.link = null;
    engine.answered = null;
    engine.stop = null;
    engine.syncedAt = null;
    engine.pulledAt = null;
    engine.pulledText = null;
    engine.setStatus({ state: "unlinked" });
  }, undefined);
}

/** Resolves a conflict; a copy is always written before any text is replaced. */
export function resolve(engine: DraftSyncEngine, choice: ResolveChoice): Promise<void> {
  const g = engine.generation;
  return engine.command(async () => {
    const path = engine.path;
    const link = engine.link;
    const status = engine.status;
    if (!engine.alive(g) || path === null || !link || status.state !== "conflict" || !engine.usable()) return;
    const theirs = status.theirs;
    try {
      if (engine.dirty()) {
        await engine.host.save();
        if (!engine.alive(g)) return;
      }
      const doc = engine.host.document();
      if (doc.path !== path) return;
      if (doc.text !== doc.savedText) {
        engine.say("error", RESOLVE_UNSAVED);
        return;
      }
      const mine = doc.savedText;
      const fileName = fileNameOf(path);

      const copy = async (whose: string, label: string, text: string): Promise<SavedCopy | null> => {
        try {
          return await engine.copies.saveCopy(path, copyFileName(fileName, label, engine.now()), text);
        } catch (error) {
          if (engine.alive(g)) engine.say("error", `${whose} could not be saved as a copy, so nothing was changed. ${reasonOf(error)}`);
          return null;
        }
      };

      if (choice === "keepTheirs") {
        const saved = await copy("This computer's text", "this computer's copy", mine);
        if (!saved || !engine.alive(g)) return;
        const place = copyPlace(saved);
        const again = engine.here(path);
        if (!again) return;
        if (again.savedText !== mine) {
          engine.say("error", `This script changed while the copy was being saved, so nothing was replaced. Your earlier text is in ${place}. Choose again when you are ready.`);
          return;
        }
        engine.following += 1;
        let result;
        try {
          result = await engine.host.applyRemote(path, theirs.fountainSource, mine);
        } finally {
          engine.following -= 1;
        }
        if (result === "gone" || !engine.alive(g)) return;
        if (result === "changed") {
          engine.say("error", `You kept typing, so nothing was replaced. Your earlier text is in ${place}. Choose again when you are ready.`);
        } else if (result === "unsaved") {
          engine.forgetSent();
          engine.setUnsavedRemote();
          engine.say("info", `This computer's text was saved as ${place}. The website's text is in the editor. Save to write it to the file.`);
        } else {
          engine.forgetSent();
          const held = await engine.adoptApplied(g, path, theirs);
          if (!engine.alive(g)) return;
          engine.markInStep(held);
          engine.say("info", `This computer's text was saved as ${place}.`);
        }
        return;
      }

      let copySentence: string | null = null;
      if (choice === "saveTheirsAsCopy") {
        const saved = await copy("The website's text", "QuillFrame copy", theirs.fountainSource);
        if (!saved || !engine.alive(g)) return;
        copySentence = `The website's text was saved as ${copyPlace(saved)}.`;
      }
      // The conflict stays shown until the service answers: nothing here claims "syncing".
      const hash = await engine.hash(mine);
      if (!engine.alive(g)) return;
      engine.noteSent(path, link.draftId, hash);
      // Asked once: should this push not get through, the next sync sends the same text for this version.
      engine.answered = { path, draftId: link.draftId, updatedAt: theirs.updatedAt, hash };
      const outcome = await engine.client.push({
        id: link.draftId,
        fountainSource: mine,
        baseUpdatedAt: theirs.updatedAt,
        snapshotReplaced: true,
      });
      engine.offlineStep = 0;
      const settled = await engine.settle(g, path, link, mine, hash, outcome);
      if (!engine.alive(g)) return;
      if (settled) {
        engine.setSynced();
        engine.say(
          "info",
          copySentence ?? `This computer's text is on QuillFrame. What it replaced is kept in the draft's History on ${SITE_HOST}.`,
        );
        engine.startPushTimer();
      } else {
        engine.say("info", copySentence ? `${copySentence} ${CHANGED_AGAIN}` : CHANGED_AGAIN);
      }
    } catch (error) {
      engine.fail(g, toSyncError(error));
    }
  }, undefined);
}
