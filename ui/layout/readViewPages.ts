import type { LayoutItem, LayoutPage, ScreenplayLayout } from "./types";

/**
 * `next` with every page that draws exactly as the page at the same place in `previous` (the pages drawn) replaced by that
 * earlier page object, so the read view's sheets, which re-render only when their page object changes,
 * redraw only the pages an edit really changed.
 */
export function keepUnchangedPages(previous: readonly LayoutPage[], next: ScreenplayLayout): ScreenplayLayout {
  let kept = 0;
  const pages = next.pages.map((page, i) => {
    const before = previous[i];
    if (!before || !samePage(before, page)) return page;
    kept += 1;
    return before;
  });
  return kept === 0 ? next : { ...next, pages };
}

function samePage(a: LayoutPage, b: LayoutPage): boolean {
  if (a === b) return true;
  if (a.kind !== b.kind || a.number !== b.number || a.items.length !== b.items.length) return false;
  return a.items.every((item, i) => sameItem(item, b.items[i]));
}

function sameItem(a: LayoutItem, b: LayoutItem): boolean {
  return (
    a.text === b.text &&
    a.x === b.x &&
    a.y === b.y &&
    a.style === b.style &&
    a.kind === b.kind &&
    a.line === b.line &&
    (a.parts ?? []).join("\n") === (b.parts ?? []).join("\n")
  );
}

/** How long the text must rest before the hidden read view draws its new pages. */
export const PREPARE_AFTER_MS = 1000;
/** Pages drawn per step in the background, small enough that a key pressed meanwhile is not held up. */
export const PAGES_PER_STEP = 8;

/** The first `count` pages of `next`, then the pages drawn before from there on; `next` itself once all are drawn. */
export function pagesDrawnSoFar(next: LayoutPage[], before: LayoutPage[], count: number): LayoutPage[] {
  return count >= next.length ? next : [...next.slice(0, count), ...before.slice(count)];
}

/** Runs `work` in a task of its own after the next frame (after a short wait where frames are not run); answers the cancel. */
export function afterNextFrame(work: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  if (typeof requestAnimationFrame !== "function") {
    timer = setTimeout(work, 16);
    return () => clearTimeout(timer!);
  }
  const frame = requestAnimationFrame(() => (timer = setTimeout(work, 0)));
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
  };
}
