import { useId, useLayoutEffect, useMemo } from "react";
import { createPortal } from "react-dom";
import type { Notice } from "../dialogs/notices";
import { noticeRegion, stackInPageOrder } from "./noticeRegion";
import "./notices.css";

export interface NoticeBannerProps {
  notice: Notice | null | undefined;
  onDismiss: () => void;
}

/**
 * A notice in the window's notice stack, over the content: showing or closing it moves nothing in the
 * workspace. A notice stays until its owner clears it; actions never dismiss it.
 */
export function NoticeBanner({ notice, onDismiss }: NoticeBannerProps) {
  const region = useMemo(() => (typeof document === "undefined" ? null : noticeRegion(document)), []);
  const id = useId();
  const shown = Boolean(notice && region);
  // The stack shows the notices in the order their banners have in the page, whichever came first.
  useLayoutEffect(() => {
    if (shown && region) stackInPageOrder(region);
  }, [shown, region]);
  if (!notice || !region) return null;
  const isError = notice.kind === "error";
  const actions = [...(notice.action ? [notice.action] : []), ...(notice.actions ?? [])];
  const banner = (
    <div
      data-notice={id}
      role={isError ? "alert" : "status"}
      className={`qf-notice qf-notice--${notice.kind}`}
      style={{
        display: "flex",
        alignItems: "flex-start",
        gap: "0.75rem",
        width: "100%",
        boxSizing: "border-box",
        padding: "0.5rem 1rem",
        background: isError ? "#7f1d1d" : "#3f3f46",
        color: isError ? "#fecaca" : "#e4e4e7",
        fontSize: "0.875rem",
      }}
    >
      <div style={{ flex: 1, minWidth: 0 }}>
        <p style={{ margin: 0 }}>{notice.message}</p>
        {notice.detail ? (
          <details>
            <summary>{notice.detail.summary}</summary>
            <div style={{ whiteSpace: "pre-wrap", maxHeight: "12rem", overflowY: "auto" }}>{notice.detail.text}</div>
          </details>
        ) : null}
      </div>
      {actions.map((action, index) => (
        <button
          key={index}
          type="button"
          onClick={action.run}
          style={{ textDecoration: "underline", background: "none", border: "none", color: "inherit", cursor: "pointer" }}
        >
          {action.label}
        </button>
      ))}
      <button type="button" aria-label="Dismiss" onClick={onDismiss} style={{ background: "none", border: "none", color: "inherit", cursor: "pointer" }}>
        ×
      </button>
    </div>
  );
  // The banner's place in the page takes no room; the notice itself shows in the stack.
  return (
    <>
      <span hidden data-notice-anchor={id} />
      {createPortal(banner, region)}
    </>
  );
}
