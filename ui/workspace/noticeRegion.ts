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
