import type { OverlaySource } from "../editor";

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

/**
 * The notice stack as something floating over the editor: its rectangle while a notice shows, and word
 * when notices come, go or change size, or the window is resized.
 */
export function noticeOverlays(doc: Document): OverlaySource {
  return {
    rects() {
      const region = doc.body.querySelector<HTMLElement>(`:scope > .${NOTICE_REGION_CLASS}`);
      if (!region || region.childElementCount === 0) return [];
      const r = region.getBoundingClientRect();
      return r.width > 0 && r.height > 0 ? [{ left: r.left, top: r.top, right: r.right, bottom: r.bottom }] : [];
    },
    watch(onChange) {
      const region = noticeRegion(doc);
      const win = doc.defaultView;
      const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => onChange());
      resized?.observe(region);
      const changed = typeof MutationObserver === "undefined" ? null : new MutationObserver(() => onChange());
      changed?.observe(region, { childList: true, subtree: true, characterData: true });
      win?.addEventListener("resize", onChange);
      return () => {
        resized?.disconnect();
        changed?.disconnect();
        win?.removeEventListener("resize", onChange);
      };
    },
  };
}
