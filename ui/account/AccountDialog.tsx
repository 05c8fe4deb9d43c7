import { useEffect, useState } from "react";
import { SITE_HOST } from "../config/siteHost";
import { ModalDialog } from "../dialogs/ModalDialog";
import { accountErrorText } from "./accountTexts";
import type { AccountState, LinkCode } from "./accountTypes";
import "./accountDialog.css";

export interface AccountDialogProps {
  open: boolean;
  onClose: () => void;
  account: AccountState;
}

const PRIMARY = "qf-account-primary rounded bg-[var(--qf-accent,#6d28d9)] px-4 py-2 font-medium text-white disabled:opacity-50";
const BUTTON =
  "qf-account-button rounded border border-stone-700 px-3 py-1.5 text-stone-100 hover:border-stone-500 disabled:opacity-50";
const ALERT = "qf-account-alert text-sm text-[var(--qf-danger,#f87171)]";
const ROW = "qf-account-row flex flex-wrap gap-2";

/** An address as the writer types it: without "http://" or "https://". */
function withoutScheme(url: string): string {
  return url.replace(/^https?:\/\//, "");
}

/** The sentence of the native "browser" error, for the same link page. */
function browserFailedText(code: LinkCode): string {
  return `Couldn't open your browser. Go to ${withoutScheme(code.verificationUri)} and type the code.`;
}

const IDLE_TEXT: Record<"denied" | "expired" | "other", string> = {
  denied: "Connecting was cancelled on the website.",
  expired: "That code ran out before it was used.",
  other:
    "Connect to sync drafts between this app and your QuillFrame account. Your browser opens so you can sign in the way you usually do and approve this computer. Nothing is sent until you do.",
};

/** Where the writer connects this computer to a QuillFrame account, or disconnects it. */
export function AccountDialog({ open, onClose, account }: AccountDialogProps) {
  const [copied, setCopied] = useState(false);
  const { clearError } = account;

  useEffect(() => {
    if (!open) return;
    setCopied(false);
    clearError();
    // Only the opening counts; a new clearError must not wipe an error shown meanwhile.
  }, [open]);

  const close = () => {
    const { phase } = account.connect;
    if (phase === "starting" || phase === "waiting") account.cancelConnect();
    onClose();
  };

  // Service texts are rendered as text, never as markup.
  const errorLine = account.error ? (
    <p role="alert" className={ALERT}>
      {accountErrorText(account.error)}
    </p>
  ) : null;

  const common = { open, onClose: close, titleId: "desktop-account-title", closeLabel: "Close" };

  if (account.status) {
    const { email } = account.status;
    return (
      <ModalDialog {...common} title="QuillFrame account" subtitle={email ?? "Connected"}>
        <div className="qf-account-body space-y-4 text-sm text-stone-300">
          <p>
            This computer is connected as <strong>{email ?? "your account"}</strong>.
          </p>
          <p>
            Disconnecting stops this computer syncing with QuillFrame. Your scripts stay on this computer and everything
            else keeps working. You can also disconnect it from Settings › Connected computers on {SITE_HOST}.
          </p>
          {errorLine}
          <div className={ROW}>
            <button
              type="button"
              className={BUTTON}
              disabled={account.busy}
              onClick={async () => {
                if (await account.signOut()) onClose();
              }}
            >
              Disconnect
            </button>
          </div>
        </div>
      </ModalDialog>
    );
  }

  const { connect } = account;
  return (
    <ModalDialog {...common} title="Connect to QuillFrame" subtitle="Optional. Everything here works without an account.">
      <div className="qf-account-body space-y-4 text-sm text-stone-300">
        {connect.phase === "waiting" ? (
          <>
            <p>Finish in your browser. Check the site shows the same code.</p>
            <div className="qf-account-code-box rounded-lg border border-stone-700 bg-stone-900 px-6 py-5 text-center">
              <div
                role="group"
                aria-label={`Code ${Array.from(connect.code.userCode).join(" ")}`}
                className="qf-account-code font-mono text-4xl tracking-[0.2em] text-stone-100"
              >
                {connect.code.userCode}
              </div>
              <p aria-live="polite" className="qf-account-waiting mt-2 text-xs text-stone-500">
                Waiting for you to connect on {SITE_HOST}…
              </p>
            </div>
            {account.browserFailed ? (
              <p role="alert" className={ALERT}>
                {browserFailedText(connect.code)}
              </p>
            ) : null}
            {errorLine}
            <div className={ROW}>
              <button type="button" className={BUTTON} onClick={account.openLinkAgain}>
                Open the page again
              </button>
              <button
                type="button"
                className={BUTTON}
                onClick={() => {
                  const link = connect.code.verificationUriComplete;
                  Promise.resolve()
                    .then(() => navigator.clipboard.writeText(link))
                    .then(
                      () => setCopied(true),
                      () => setCopied(false),
                    );
                }}
              >
                {copied ? "Copied" : "Copy link"}
              </button>
              <button type="button" className={BUTTON} onClick={account.cancelConnect}>
                Cancel
              </button>
            </div>
            <p>
              On another computer or phone? Go to {withoutScheme(connect.code.verificationUri)} and type the code.
            </p>
          </>
        ) : (
          <>
            <p>{IDLE_TEXT[connect.phase === "denied" || connect.phase === "expired" ? connect.phase : "other"]}</p>
            {errorLine}
            <div className={ROW}>
              <button
                type="button"
                className={PRIMARY}
                disabled={connect.phase === "starting"}
                onClick={() => {
                  setCopied(false);
                  account.startConnect();
                }}
              >
                {connect.phase === "starting"
                  ? "Opening your browser…"
                  : connect.phase === "idle"
                    ? "Connect in browser"
                    : "Get a new code"}
              </button>
            </div>
          </>
        )}
      </div>
    </ModalDialog>
  );
}
