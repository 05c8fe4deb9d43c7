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
