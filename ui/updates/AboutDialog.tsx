import { useEffect, useState } from "react";
import { SITE_BASE_URL } from "../config/siteBaseUrl";
import { hostOf } from "../config/siteHost";
import { ModalDialog } from "../dialogs/ModalDialog";
import type { UpdateClient } from "./updateClient";
import { NO_UPDATE_KEY_TEXT } from "./updateErrorText";
import { UpdateSettings } from "./UpdateSettings";

export interface AboutDialogProps {
  open: boolean;
  onClose: () => void;
  client: UpdateClient;
  autoCheck: boolean;
  onAutoCheckChange: (on: boolean) => void;
  /** Starts a manual check; the dialog closes first. */
  onCheckNow: () => void;
}

const PRODUCT_PAGE = `${SITE_BASE_URL}/for/writer?utm_source=quillframe-writer`;

type VersionText = { kind: "pending" } | { kind: "known"; version: string } | { kind: "unknown" };

export function AboutDialog({ open, onClose, client, autoCheck, onAutoCheckChange, onCheckNow }: AboutDialogProps) {
  const [version, setVersion] = useState<VersionText>({ kind: "pending" });
  // Unknown (and so offered) until the build answers; an answer that fails offers the settings too.
  const [canCheck, setCanCheck] = useState(true);

  // Asked each time the dialog opens; an answer that arrives after it closed is dropped.
  useEffect(() => {
    if (!open) return;
    let current = true;
    client.currentVersion().then(
      (known) => current && setVersion({ kind: "known", version: known }),
      () => current && setVersion({ kind: "unknown" }),
    );
    if (client.supported)
      client.canCheck().then(
        (can) => current && setCanCheck(can),
        () => undefined,
      );
    return () => {
      current = false;
    };
  }, [open, client]);

  const subtitle =
    version.kind === "known" ? `Version ${version.version}` : version.kind === "unknown" ? "Version unknown" : "Version…";

  return (
    <ModalDialog
      open={open}
      onClose={onClose}
      titleId="desktop-about-title"
      title="QuillFrame Writer"
      subtitle={subtitle}
      footer={
        <small>
          <a href={PRODUCT_PAGE} target="_blank" rel="noreferrer">
            {hostOf(SITE_BASE_URL)}
          </a>
        </small>
      }
    >
      <p>
        Write screenplays in Fountain, on this computer, with no account. A free QuillFrame account adds sync and
        sharing, and never takes anything away.
      </p>
      <section
        aria-labelledby="desktop-about-updates"
        style={{ border: "1px solid var(--qf-border, #3f3f46)", borderRadius: "0.5rem", padding: "0.75rem 1rem" }}
      >
        <h3 id="desktop-about-updates" style={{ margin: "0 0 0.5rem", fontSize: "1rem" }}>
          Updates
        </h3>
        {client.supported ? (
          <UpdateSettings
            unavailableReason={canCheck ? undefined : NO_UPDATE_KEY_TEXT}
            autoCheck={autoCheck}
            onAutoCheckChange={onAutoCheckChange}
            onCheckNow={() => {
              onClose();
              onCheckNow();
            }}
          />
        ) : (
          <p style={{ margin: 0 }}>This is the browser build; updates come with the installed app.</p>
        )}
      </section>
    </ModalDialog>
  );
}
