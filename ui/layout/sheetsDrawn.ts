/**
 * Which of the read view's sheets draw their lines. Every sheet is laid out at its full size from the
 * start (its lines are placed absolutely, so drawing them never moves anything), but only the sheets in
 * view draw their lines at once: the rest follow a few at a time when the page is idle, and any sheet
 * that scrolls near the view is drawn at once. So the first entry into Read costs what a later one does.
 */
import { type RefObject, useCallback, useEffect, useState } from "react";
import { whenIdle } from "../scheduling/idleTime";

/** Sheets drawn on entry, counted from the top: more than a tall window shows. */
export const SHEETS_AT_ENTRY = 3;
/** Sheets drawn in one idle slice. */
export const SHEETS_PER_SLICE = 2;
const IDLE_TIMEOUT_MS = 500;
/** Marks a sheet whose lines are not drawn yet. */
export const PENDING_SHEET_ATTRIBUTE = "data-pending";

export interface SheetsDrawn {
  isDrawn(index: number): boolean;
  /** Draws the sheet at `index` from now on. */
  draw(index: number): void;
}

export function useSheetsDrawn(sheetCount: number, active: boolean, body: RefObject<HTMLElement | null>): SheetsDrawn {
  const [upTo, setUpTo] = useState(SHEETS_AT_ENTRY);
  const [extra, setExtra] = useState<ReadonlySet<number>>(() => new Set());
  const allDrawn = upTo >= sheetCount;

  const draw = useCallback((index: number) => {
    setExtra((drawn) => (drawn.has(index) ? drawn : new Set(drawn).add(index)));
  }, []);

  // The sheets below, a slice at a time while the view shows and the page is idle.
  useEffect(() => {
    if (!active || allDrawn) return;
    return whenIdle(() => setUpTo((n) => n + SHEETS_PER_SLICE), IDLE_TIMEOUT_MS);
  }, [active, allDrawn, upTo]);

  // A sheet scrolled near the view is drawn at once.
  useEffect(() => {
    const element = body.current;
    if (!active || allDrawn || !element || typeof IntersectionObserver !== "function") return;
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const index = Number((entry.target as HTMLElement).dataset.sheet);
          if (entry.isIntersecting && Number.isInteger(index)) draw(index);
        }
      },
      { root: element, rootMargin: "100% 0px" },
    );
    for (const sheet of element.querySelectorAll(`[${PENDING_SHEET_ATTRIBUTE}]`)) observer.observe(sheet);
    return () => observer.disconnect();
  }, [active, allDrawn, upTo, extra, sheetCount, body, draw]);

  const isDrawn = useCallback((index: number) => index < upTo || extra.has(index), [upTo, extra]);
  return { isDrawn, draw };
}
