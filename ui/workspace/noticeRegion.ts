/**
 * The one place every notice shows: a stack floating over the bottom of the window, so that a notice
 * coming or going never moves the menus, the toolbar or the editor under the writer's pointer.
 */
export const NOTICE_REGION_CLASS = "qf-notices";

/** The document's notice stack, made the first time a notice shows. */
export function noticeRegion(doc: Document): HTMLElement {
  const found = doc.body.querySelector<HTMLElement>(`:scope > .${NOTICE_REGION_CLASS}`);
  if (found) return found;
  const region = doc.createElement("div");
  region.className = NOTICE_REGION_CLASS;
  doc.body.appendChild(region);
  return region;
}

/**
 * Puts the stack's notices in the order of their banners' places in the page (each notice names its
 * place), so the stack reads the same whichever notice came first.
 */
export function stackInPageOrder(region: HTMLElement): void {
  const doc = region.ownerDocument;
  const placeOf = (notice: Element) => doc.querySelector(`[data-notice-anchor="${notice.getAttribute("data-notice")}"]`);
  const notices = [...region.children];
  const ordered = [...notices].sort((a, b) => {
    const [pa, pb] = [placeOf(a), placeOf(b)];
    if (!pa || !pb) return 0;
    return pa.compareDocumentPosition(pb) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
  });
  if (ordered.some((notice, i) => notice !== notices[i])) for (const notice of ordered) region.appendChild(notice);
}
