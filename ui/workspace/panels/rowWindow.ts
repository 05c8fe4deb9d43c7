/**
 * A long side list draws only the rows in view. A script at the size limit has tens of thousands of
 * scenes: as buttons, they held the page's thread for half a minute after the open and hundreds of
 * megabytes of the web process; the rows in view and a few around them are what a writer sees anyway.
 * Shorter lists draw every row, as they always did.
 */
import { useCallback, useLayoutEffect, useRef, useState, type CSSProperties, type RefObject } from "react";

/** Lists up to this many rows draw all of them. */
export const DRAW_ALL_UP_TO_ROWS = 400;
/** Rows drawn above and below the ones in view, so that a scroll shows drawn rows before the next render. */
const SPARE_ROWS = 30;
/** Until a row has been measured (and where nothing is laid out), rows and view are taken to be this tall. */
const GUESSED_ROW_PX = 30;
const GUESSED_VIEW_PX = 1200;

export interface RowWindow {
  /** The first row drawn and the one after the last. */
  first: number;
  end: number;
  /** The room kept for the rows not drawn above and below, in pixels. */
  before: number;
  after: number;
}

/** The rows of a list of `count` rows of `rowPx` to draw, scrolled `scrollTop` in a view `viewPx` tall. */
export function rowWindow(count: number, scrollTop: number, viewPx: number, rowPx: number): RowWindow {
  if (count <= DRAW_ALL_UP_TO_ROWS) return { first: 0, end: count, before: 0, after: 0 };
  const row = rowPx > 0 ? rowPx : GUESSED_ROW_PX;
  const view = viewPx > 0 ? viewPx : GUESSED_VIEW_PX;
  const top = Math.max(0, scrollTop);
  const end = Math.min(count, Math.ceil((top + view) / row) + SPARE_ROWS);
  const first = Math.min(Math.max(0, Math.floor(top / row) - SPARE_ROWS), Math.max(0, end - 1));
  return { first, end, before: first * row, after: (count - end) * row };
}

export interface DrawnRows {
  rows: RowWindow;
  /** On the scrolling element. */
  scrollRef: RefObject<HTMLElement>;
  onScroll: () => void;
  /** On the element that holds the rows: keeps the room of the rows not drawn. */
  listStyle: CSSProperties | undefined;
}

/** The rows to draw of a list of `count` rows; `rowSelector` finds a drawn row to measure its height. */
export function useDrawnRows(count: number, rowSelector: string): DrawnRows {
  const scrollRef = useRef<HTMLElement>(null);
  const [view, setView] = useState({ scrollTop: 0, height: 0, rowPx: 0 });
  const windowed = count > DRAW_ALL_UP_TO_ROWS;

  // A scroll reads the scroll alone; a row's height is measured once drawn and when the list is resized.
  const measure = useCallback(
    (withRow: boolean) => {
      const element = scrollRef.current;
      if (!element) return;
      const rowPx = withRow ? (element.querySelector<HTMLElement>(rowSelector)?.getBoundingClientRect().height ?? 0) : 0;
      setView((last) => {
        const next = { scrollTop: element.scrollTop, height: element.clientHeight, rowPx: rowPx > 0 ? rowPx : last.rowPx };
        return next.scrollTop === last.scrollTop && next.height === last.height && next.rowPx === last.rowPx ? last : next;
      });
    },
    [rowSelector],
  );
  const onScroll = useCallback(() => measure(false), [measure]);

  useLayoutEffect(() => {
    if (!windowed) return;
    measure(true);
    const element = scrollRef.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => measure(true));
    observer.observe(element);
    return () => observer.disconnect();
  }, [windowed, measure]);

  const rows = rowWindow(count, view.scrollTop, view.height, view.rowPx);
  const listStyle = windowed ? { paddingTop: rows.before, paddingBottom: rows.after } : undefined;
  return { rows, scrollRef, onScroll: windowed ? onScroll : noop, listStyle };
}

function noop() {}
