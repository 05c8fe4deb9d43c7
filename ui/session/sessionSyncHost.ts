import type { SyncHost } from "./documentSession";
import type { DocumentSession } from "./useDocumentSession";

/** The document session's callbacks in the shape the draft sync engine takes them. */
export function sessionSyncHost(session: DocumentSession): SyncHost {
  return {
    document: session.syncDocument,
    save: session.save,
    saveQuietly: session.saveQuietly,
    applyRemote: session.applyRemoteText,
    openDraftFile: session.openDraftFile,
  };
}
