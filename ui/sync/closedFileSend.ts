import { changesHeld } from "./heldChanges";
import type { FileLink, SyncClient } from "./syncTypes";

/**
 * A saved text of a linked file that was closed (another script opened, or the program quitting)
 * before the sync sent it: the file, the draft and account it was linked under, and the text as saved.
 */
export interface ClosedFileChange {
  path: string;
  draftId: string;
  userId: string;
  text: string;
  /**
   * The text this file and the draft last agreed on, when known: it tells a draft that already holds this
   * save (stored after all, then edited on elsewhere) from one that never got it.
   */
  base?: string;
}

/** "held": the draft moved on, but its text already holds this save (it was stored, then edited on elsewhere). */
export type ClosedFileOutcome = "sent" | "nothing" | "unsent" | "held";

/**
 * Sends a closed file's saved text to its draft, on the link as the link store holds it now (a push
 * that was in flight when the file closed may have moved it on). The link is written after a stored
 * push, so the next open of the file finds it in step. When the draft moved elsewhere meanwhile,
 * nothing is replaced: the change stays in the file and the next open of the file asks about it as a
 * conflict. A failure leaves the link as it was, and the next open sends the text.
 */
export async function sendClosedFileChange(
  client: Pick<SyncClient, "getLink" | "setLink" | "push">,
  hash: (text: string) => Promise<string>,
  change: ClosedFileChange,
  accountUserId: () => string | null,
): Promise<ClosedFileOutcome> {
  try {
    const link = await client.getLink(change.path);
    // Unlinked, matched anew or made under another account since: this change is not for that draft.
    if (!link || link.draftId !== change.draftId || link.userId !== change.userId || link.syncedHash === "") return "nothing";
    if (accountUserId() !== change.userId) return "unsent";
    const sum = await hash(change.text);
    if (sum === link.syncedHash) return "nothing";
    const outcome = await client.push({ id: link.draftId, fountainSource: change.text, baseUpdatedAt: link.baseUpdatedAt });
    if (outcome.state === "conflict" && (await hash(outcome.draft.fountainSource)) !== sum) {
      // The file keeps its text until it is next opened, which takes the draft's text in without a question.
      const base = change.base;
      const held = base !== undefined && (await hash(base)) === link.syncedHash && changesHeld(base, change.text, outcome.draft.fountainSource) === "held";
      return held ? "held" : "unsent";
    }
    const next: FileLink = { ...link, draftTitle: outcome.draft.title, baseUpdatedAt: outcome.draft.updatedAt, syncedHash: sum };
    try {
      await client.setLink(change.path, next);
    } catch (error) {
      // The service holds the text: the next open finds the file equal to the draft and agrees with it.
      console.warn("desktop: a closed script's link could not be written after its last save went up", error);
    }
    return "sent";
  } catch (error) {
    console.warn("desktop: a closed script's last save could not be sent; it goes up when the script is next opened", error);
    return "unsent";
  }
}
