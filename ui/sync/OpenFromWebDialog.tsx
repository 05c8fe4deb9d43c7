import { useEffect, useState } from "react";
import { ModalDialog } from "../dialogs/ModalDialog";
import type { OpenPathResult } from "./syncHost";
import { dangerStyle, DraftLine, DraftListStatus, ReferenceLine, useDraftList } from "./dialogParts";
import { syncErrorText, referenceOf, toSyncError } from "./syncErrors";
import type { OpenDraftResult } from "./syncOperations";
import type { DraftSummary, PairedFile } from "./syncTypes";

export interface OpenFromWebDialogProps {
  open: boolean;
  onClose: () => void;
  listDrafts: () => Promise<DraftSummary[]>;
  openDraft: (draftId: string) => Promise<OpenDraftResult>;
  pairedFiles?: (draftIds: string[]) => Promise<Record<string, PairedFile[]>>;
  openFile?: (path: string) => Promise<OpenPathResult>;
}

type Failure = { message: string; reference: string | null };

/** The account's drafts; one already on this computer opens its file, any other opens as a new file. */
export function OpenFromWebDialog({ open, onClose, listDrafts, openDraft, pairedFiles, openFile }: OpenFromWebDialogProps) {
  const list = useDraftList(open, listDrafts);
  const [opening, setOpening] = useState<string | null>(null);
  const [error, setError] = useState<Failure | null>(null);
  const [paired, setPaired] = useState<Record<string, PairedFile[]>>({});
  const [pairingDone, setPairingDone] = useState(false);

  useEffect(() => {
    if (!open) return;
    setOpening(null);
    setError(null);
    setPaired({});
    setPairingDone(false);
  }, [open]);

  useEffect(() => {
    if (list.state !== "loaded") return;
    if (!pairedFiles) {
      setPairingDone(true);
      return;
    }
    let current = true;
    pairedFiles(list.drafts.map((draft) => draft.id)).then(
      (answer) => {
        if (!current) return;
        setPaired(answer ?? {});
        setPairingDone(true);
      },
      () => current && setPairingDone(true),
    );
    return () => {
      current = false;
    };
  }, [list, pairedFiles]);

  const waitingForPairs = !pairingDone && pairedFiles !== undefined && openFile !== undefined;

  const runDraft = async (draftId: string) => {
    setError(null);
    setOpening(draftId);
    let result: OpenDraftResult;
    try {
      result = await openDraft(draftId);
    } catch (thrown) {
      const failure = toSyncError(thrown);
      result = { state: "failed", message: syncErrorText(failure), reference: referenceOf(failure) };
    }
    setOpening(null);
    if (result.state === "opened") onClose();
    else if (result.state === "failed") setError({ message: result.message, reference: result.reference });
  };

  const runFile = async (draftId: string, path: string) => {
    if (!openFile) return;
    setError(null);
    setOpening(draftId);
    let result: OpenPathResult;
    try {
      result = await openFile(path);
    } catch (thrown) {
      result = { state: "failed", message: syncErrorText(toSyncError(thrown)) };
    }
    setOpening(null);
    if (result.state === "opened") onClose();
    else if (result.state === "failed") setError({ message: result.message, reference: null });
  };

  return (
    <ModalDialog
      open={open}
      onClose={onClose}
      titleId="desktop-sync-open-from-title"
      title="Open from QuillFrame"
      subtitle="Your drafts, most recently changed first"
      closeLabel="Close"
    >
      <DraftListStatus list={list} />
      {list.state === "loaded" && list.drafts.length > 0 ? (
        <ul style={{ listStyle: "none", margin: 0, padding: 0, maxHeight: "22rem", overflowY: "auto" }}>
          {list.drafts.map((draft) => {
            const files = openFile ? paired[draft.id] ?? [] : [];
            const existing = files.filter((file) => file.exists);
            const where =
              existing.length > 0
                ? `On this computer: ${existing.map((file) => file.name).join(", ")}`
                : files.length > 0
                  ? "The file is missing"
                  : null;
            return (
              <li key={draft.id} style={{ display: "flex", gap: "0.5rem", alignItems: "center", marginBottom: "0.5rem" }}>
                <button
                  type="button"
                  data-draft-id={draft.id}
                  disabled={opening !== null || waitingForPairs}
                  onClick={() => void (existing.length > 0 ? runFile(draft.id, existing[0].path) : runDraft(draft.id))}
                  style={{ flex: 1, textAlign: "left" }}
                >
                  {opening === draft.id ? (
                    "Opening…"
                  ) : (
                    <>
                      <DraftLine draft={draft} />
                      {where ? <small>{where}</small> : null}
                    </>
                  )}
                </button>
                {existing.length > 0 ? (
                  <button type="button" disabled={opening !== null} onClick={() => void runDraft(draft.id)}>
                    <small>Save another copy…</small>
                  </button>
                ) : null}
              </li>
            );
          })}
        </ul>
      ) : null}
      {error ? (
        <div role="alert" style={dangerStyle}>
          <p>{error.message}</p>
          <ReferenceLine reference={error.reference} />
        </div>
      ) : null}
      <p>
        A draft that is not on this computer yet opens as a new file, kept in step with the draft. A draft that is
        opens the file you already have.
      </p>
    </ModalDialog>
  );
}
