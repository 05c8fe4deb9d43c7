import { useEffect, useRef, type CSSProperties, type ReactNode } from "react";
import { createPortal } from "react-dom";
import "./modalDialog.css";

export interface ModalDialogProps {
  open: boolean;
  title: ReactNode;
  subtitle?: ReactNode;
  footer?: ReactNode;
  onClose: () => void;
  children?: ReactNode;
  titleId?: string;
  closeLabel?: string;
}

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]",
].join(",");

function focusableIn(box: HTMLElement): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.getAttribute("tabindex") !== "-1" && !el.hasAttribute("hidden"),
  );
}

/** The last modal dialog in document order is the one keys belong to. */
function isTopmost(box: HTMLElement): boolean {
  const dialogs = box.ownerDocument.querySelectorAll('[role="dialog"][aria-modal="true"]');
  return dialogs[dialogs.length - 1] === box;
}

const backdropStyle: CSSProperties = {
  position: "fixed",
  inset: 0,
  zIndex: 10000,
  background: "rgba(0, 0, 0, 0.6)",
  backdropFilter: "blur(4px)",
  display: "flex",
  alignItems: "center",
  justifyContent: "center",
  padding: "1rem",
};

const boxStyle: CSSProperties = {
  display: "flex",
  flexDirection: "column",
  width: "100%",
  maxWidth: "48rem",
  maxHeight: "85vh",
  background: "var(--qf-surface-2, #1c1917)",
  color: "var(--qf-text, #f4f4f5)",
  border: "1px solid var(--qf-border, #3f3f46)",
  borderRadius: "0.75rem",
  boxShadow: "0 24px 48px rgba(0, 0, 0, 0.45)",
  overflow: "hidden",
};

/** The frame of every dialog of the page. */
export function ModalDialog({
  open,
  title,
  subtitle,
  footer,
  onClose,
  children,
  titleId = "help-modal-title",
  closeLabel = "Close help",
}: ModalDialogProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    if (!open) return;
    const doc = boxRef.current?.ownerDocument ?? document;
    const onKeyDown = (event: KeyboardEvent) => {
      const box = boxRef.current;
      if (!box || (event.key !== "Escape" && event.key !== "Tab") || !isTopmost(box)) return;
      if (event.key === "Escape") {
        event.stopPropagation();
        event.stopImmediatePropagation();
        onCloseRef.current();
        return;
      }
      const items = focusableIn(box);
      if (items.length === 0) return;
      const first = items[0];
      const last = items[items.length - 1];
      const active = doc.activeElement;
      if (!active || !box.contains(active)) {
        event.preventDefault();
        (event.shiftKey ? last : first).focus();
      } else if (event.shiftKey && active === first) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && active === last) {
        event.preventDefault();
        first.focus();
      }
    };
    doc.addEventListener("keydown", onKeyDown);
    return () => doc.removeEventListener("keydown", onKeyDown);
  }, [open]);

  if (!open) return null;
  // Rendered at the end of the document body: a dialog opened from inside a layer of the workspace
  // would otherwise share that layer's stacking level, and the side list beside it would stay above
  // the backdrop, bright and clickable.
  return createPortal(
    <div
      className="qf-modal-backdrop"
      style={backdropStyle}
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div ref={boxRef} role="dialog" aria-modal="true" aria-labelledby={titleId} className="qf-modal" style={boxStyle}>
        <header style={{ display: "flex", alignItems: "flex-start", gap: "1rem", padding: "1rem 1.25rem" }}>
          <div style={{ flex: 1, minWidth: 0 }}>
            <h2 id={titleId} style={{ margin: 0, fontSize: "1.125rem" }}>
              {title}
            </h2>
            {subtitle ? <p style={{ margin: "0.25rem 0 0", opacity: 0.75, fontSize: "0.875rem" }}>{subtitle}</p> : null}
          </div>
          <button type="button" aria-label={closeLabel} onClick={onClose} className="qf-modal-close">
            <span aria-hidden="true">×</span>
          </button>
        </header>
        <div className="qf-modal-body" style={{ overflowY: "auto", padding: "0 1.25rem 1.25rem" }}>
          {children}
        </div>
        {footer ? (
          <footer className="qf-modal-footer" style={{ display: "flex", flexWrap: "wrap", alignItems: "center", gap: "0.5rem 1rem", padding: "0.75rem 1.25rem", borderTop: "1px solid var(--qf-border, #3f3f46)" }}>
            {footer}
          </footer>
        ) : null}
      </div>
    </div>,
    document.body,
  );
}
