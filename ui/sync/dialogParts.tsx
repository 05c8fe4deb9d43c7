import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { syncErrorText, toSyncError } from "./syncErrors";
import { instantText } from "./syncTimes";
import type { DraftSummary } from "./syncTypes";

export const dangerStyle: CSSProperties = { color: "var(--qf-danger, #f87171)" };
export const primaryStyle: CSSProperties = {
  background: "var(--qf-accent, #6d28d9)",
  color: "#fff",
  border: "none",
  borderRadius: "0.375rem",
  padding: "0.4rem 0.9rem",
};
export const buttonRowStyle: CSSProperties = { display: "flex", gap: "0.5rem", flexWrap: "wrap", marginTop: "1rem" };

/** A dialog button's action: the dialog closes first, then the action runs. */
export function closeThen(onClose: () => void, act: () => void): () => void {
  return () => {
    onClose();
    act();
  };
}

export type DraftList = { state: "loading" } | { state: "loaded"; drafts: DraftSummary[] } | { state: "failed"; message: string };

function timeOf(draft: DraftSummary): number {
  const ms = new Date(draft.updatedAt).getTime();
  return Number.isNaN(ms) ? -Infinity : ms;
}

/** Most recently changed first; an unreadable time counts as the oldest. */
export function sortDrafts(drafts: DraftSummary[]): DraftSummary[] {
  return [...drafts].sort((a, b) => timeOf(b) - timeOf(a));
}

/** The draft list, loaded afresh every time its dialog opens; a late answer is dropped. */
export function useDraftList(open: boolean, listDrafts: () => Promise<DraftSummary[]>): DraftList {
  const [list, setList] = useState<DraftList>({ state: "loading" });
  const latest = useRef(listDrafts);
  latest.current = listDrafts;
  useEffect(() => {
    if (!open) return;
    let current = true;
    setList({ state: "loading" });
    latest.current().then(
      (drafts) => current && setList({ state: "loaded", drafts: sortDrafts(drafts) }),
      (error) => current && setList({ state: "failed", message: syncErrorText(toSyncError(error)) }),
    );
    return () => {
      current = false;
    };
  }, [open]);
  return list;
}

export function DraftListStatus({ list }: { list: DraftList }) {
  if (list.state === "loading") return <p aria-live="polite">Loading your drafts…</p>;
  if (list.state === "failed") return <p role="alert" style={dangerStyle}>{list.message}</p>;
  if (list.drafts.length === 0) return <p>No drafts on QuillFrame yet.</p>;
  return null;
}

/** A draft's title with "Changed <time>" below it; service texts are shown as text only. */
export function DraftLine({ draft }: { draft: DraftSummary }) {
  return (
    <span style={{ display: "flex", flexDirection: "column", alignItems: "flex-start" }}>
      <span>{draft.title}</span>
      <small style={{ opacity: 0.75 }}>Changed {instantText(draft.updatedAt)}</small>
    </span>
  );
}

export function ReferenceLine({ reference }: { reference: string | null | undefined }) {
  return reference ? <p style={{ opacity: 0.75 }}>Reference {reference.slice(0, 8)}</p> : null;
}

/** A body that takes the keyboard focus the first time its dialog shows. */
export function FocusedBody({ children }: { children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.focus();
  }, []);
  return (
    <div ref={ref} tabIndex={-1} style={{ outline: "none" }}>
      {children}
    </div>
  );
}
