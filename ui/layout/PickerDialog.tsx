import type { ReactNode } from "react";

/** The properties of the page's dialog frame, as the part picker uses it. */
export interface DialogFrameProps {
  open: boolean;
  title: string;
  subtitle?: string;
  onClose: () => void;
  children: ReactNode;
  titleId?: string;
  closeLabel?: string;
}

/**
 * A minimal dialog frame with the page dialog's contract (backdrop click and close button call onClose),
 * used until the workspace's frame is handed in.
 */
export function PickerDialog({ open, title, subtitle, onClose, children, titleId = "writer-read-parts-title", closeLabel = "Close" }: DialogFrameProps) {
  if (!open) return null;
  return (
    <div
      className="writer-read__dialog-backdrop"
      style={{ position: "fixed", inset: 0, zIndex: 10000, background: "rgba(0,0,0,0.6)", display: "grid", placeItems: "center" }}
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-modal="true" aria-labelledby={titleId} className="glass-card" style={{ maxWidth: "48rem", maxHeight: "85vh", overflow: "auto", padding: "1rem" }}>
        <header style={{ display: "flex", gap: "1rem", justifyContent: "space-between" }}>
          <div>
            <h2 id={titleId}>{title}</h2>
            {subtitle && <p>{subtitle}</p>}
          </div>
          <button type="button" aria-label={closeLabel} onClick={onClose}>
            ×
          </button>
        </header>
        <div>{children}</div>
      </div>
    </div>
  );
}
