import { memo, useMemo, useState } from "react";
import { NoticeBanner } from "../workspace/NoticeBanner";
import { AboutDialog } from "./AboutDialog";
import { createUpdateClient, type UpdateClient } from "./updateClient";
import { updateNotice } from "./updateNotice";
import { useUpdater } from "./useUpdater";

export interface UpdatesEntryProps {
  /** The session's save before a restart: true when nothing unsaved remains. */
  beforeRestart: () => Promise<boolean>;
  client?: UpdateClient;
}

const Banner = memo(NoticeBanner);

/**
 * Updates and About on the page: the update banner, the About dialog, and a small row with
 * "Check for Updates…" and "About" that stands in for the Help menu until the workspace has menus.
 */
export function UpdatesEntry({ beforeRestart, client }: UpdatesEntryProps) {
  const [updateClient] = useState(() => client ?? createUpdateClient());
  const [aboutOpen, setAboutOpen] = useState(false);
  const updater = useUpdater({ client: updateClient, beforeRestart });
  const { status, restart, later } = updater;
  const notice = useMemo(() => updateNotice(status, { restart, later }), [status, restart, later]);

  return (
    <>
      <nav aria-label="Help" className="qf-help-entry" style={{ display: "flex", gap: "0.75rem", padding: "0 1rem", fontSize: "0.8125rem" }}>
        <button type="button" onClick={updater.checkNow}>
          Check for Updates…
        </button>
        <button type="button" onClick={() => setAboutOpen(true)}>
          About
        </button>
      </nav>
      <Banner notice={notice} onDismiss={updater.dismiss} />
      <AboutDialog
        open={aboutOpen}
        onClose={() => setAboutOpen(false)}
        client={updateClient}
        autoCheck={updater.autoCheck}
        onAutoCheckChange={updater.setAutoCheck}
        onCheckNow={updater.checkNow}
      />
    </>
  );
}
