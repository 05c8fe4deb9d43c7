import { useEffect, useState, type CSSProperties, type ReactNode } from "react";
import { createPortal } from "react-dom";

export interface SprintOverlayProps {
  children?: ReactNode;
  testId: string;
  style?: CSSProperties;
}

const LAYER: CSSProperties = { position: "fixed", inset: 0, pointerEvents: "none", zIndex: 2147483000 };

function overlayHost(): Element | null {
  if (typeof document === "undefined") return null;
  return document.fullscreenElement ?? document.body;
}

/**
 * A full-window layer for the celebrations that never takes pointer input. In full-screen mode it is drawn
 * inside the full-screen element, since nothing outside it is visible then.
 */
export function SprintOverlay({ children, testId, style }: SprintOverlayProps) {
  const [host, setHost] = useState(overlayHost);
  useEffect(() => {
    if (typeof document === "undefined") return;
    const update = () => setHost(overlayHost());
    document.addEventListener("fullscreenchange", update);
    return () => document.removeEventListener("fullscreenchange", update);
  }, []);
  if (!host) return null;
  return createPortal(
    <div data-testid={testId} aria-hidden="true" style={{ ...LAYER, ...style }}>
      {children}
    </div>,
    host,
  );
}
