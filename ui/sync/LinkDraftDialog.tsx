import { useState } from "react";
import { ModalDialog } from "../dialogs/ModalDialog";
import { dangerStyle, DraftLine, DraftListStatus, primaryStyle, useDraftList } from "./dialogParts";
import { SITE_HOST } from "../config/siteHost";
import type { LinkResult } from "./syncOperations";
import type { DraftSummary } from "./syncTypes";

export interface LinkDraftDialogProps {
  open: boolean;
  onClose: () => void;
  fileName: string;
  suggestedTitle: string;
  working: boolean;
  listDrafts: () => Promise<DraftSummary[]>;
  linkNew: (title: string) => Promise<LinkResult>;
  linkExisting: (draftId: string) => Promise<LinkResult>;
}

/** Puts the script on the service as a new draft, or matches it to a draft already there. */
export function LinkDraftDialog({ open, onClose, fileName, suggestedTitle, working, listDrafts, linkNew, linkExisting }: LinkDraftDialogProps) {
  const list = useDraftList(open, listDrafts);
  const [mode, setMode] = useState<"new" | "existing">("new");
  const [title, setTitle] = useState(suggestedTitle);
  const [chosen, setChosen] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [wasOpen, setWasOpen] = useState(open);

  // Reset while rendering the opening, not in an effect after it: the dialog's first frame, and a press
  // made before an effect would run, already hold this script's title. Only the opening resets; later
  // title suggestions must not overwrite what the writer typed.
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setMode("new");
      setTitle(suggestedTitle);
      setChosen(null);
      setError(null);
    }
  }

  const ready = !working && (mode === "new" ? title.trim() !== "" : chosen !== null);
  const submit = async () => {
    setError(null);
    const result = mode === "new" ? await linkNew(title.trim()) : await linkExisting(chosen as string);
    if (!result.ok) setError(result.message);
  };
  const label = mode === "new" ? (working ? "Putting on QuillFrame…" : "Put on QuillFrame") : working ? "Matching…" : "Match";

  return (
    <ModalDialog open={open} onClose={onClose} titleId="desktop-sync-link-title" title="Put this script on QuillFrame" subtitle={fileName} closeLabel="Close">
      <fieldset style={{ border: "none", margin: 0, padding: 0 }}>
        <legend style={{ position: "absolute", width: 1, height: 1, overflow: "hidden", clip: "rect(0 0 0 0)" }}>How</legend>
        <label style={{ display: "block" }}>
          <input type="radio" name="sync-link-target" checked={mode === "new"} onChange={() => setMode("new")} /> As a new draft
        </label>
        {mode === "new" ? (
          <label style={{ display: "block", margin: "0.5rem 0 0.5rem 1.5rem" }}>
            Draft title <input type="text" value={title} onChange={(event) => setTitle(event.target.value)} />
          </label>
        ) : null}
        <label style={{ display: "block" }}>
          <input type="radio" name="sync-link-target" checked={mode === "existing"} onChange={() => setMode("existing")} /> Match it to a
          draft already there
        </label>
        {mode === "existing" ? (
          <div style={{ margin: "0.5rem 0 0.5rem 1.5rem" }}>
            <DraftListStatus list={list} />
            {list.state === "loaded" && list.drafts.length > 0 ? (
              <>
                {list.drafts.map((draft) => (
                  <label key={draft.id} style={{ display: "flex", gap: "0.5rem", alignItems: "flex-start" }}>
                    <input
                      type="radio"
                      name="sync-link-draft"
                      value={draft.id}
                      checked={chosen === draft.id}
                      onChange={() => setChosen(draft.id)}
                    />
                    <DraftLine draft={draft} />
                  </label>
                ))}
                <p>If the draft's text is different from this script, you choose which to keep. Neither is replaced until you do.</p>
              </>
            ) : null}
          </div>
        ) : null}
      </fieldset>
      <p>
        Only the script text syncs. The title, logline, status and privacy are set on {SITE_HOST}. Locations, character profiles
        and notes stay on this computer.
      </p>
      <p>Syncing belongs to this file where it is now. A copy made with Save As, or a file you move or rename, does not sync.</p>
      {error ? (
        <p role="alert" style={dangerStyle}>
          {error}
        </p>
      ) : null}
      <button type="button" style={primaryStyle} disabled={!ready} onClick={() => void submit()}>
        {label}
      </button>
    </ModalDialog>
  );
}
