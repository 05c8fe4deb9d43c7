/**
 * Sends ordinary links to the system browser. The web view itself must never navigate away from the
 * page, so every http, https and mailto link is stopped and handed to the opener instead.
 */
import { desktopBridge, type DesktopBridge } from "../desktop/bridge";
import { SITE_BASE_URL } from "../config/siteBaseUrl";

/** What the link handler needs of the bridge: whether the page runs in the program, and its opener. */
export type LinkOpener = Pick<DesktopBridge, "isDesktop" | "openUrl">;

const OPENED_SCHEMES = new Set(["http:", "https:", "mailto:"]);
const routedRoots = new WeakSet<Document | Element>();

/** Installs the link handler on the root once; called at page start, before anything is rendered. */
export function routeExternalLinks(
  root: Document | Element = document,
  opener: LinkOpener = desktopBridge,
): void {
  if (routedRoots.has(root)) return;
  routedRoots.add(root);
  // Capture phase: the link is routed before any of the page's own handlers see the click.
  root.addEventListener("click", (event) => handleClick(event as MouseEvent, opener), true);
}

function handleClick(event: MouseEvent, opener: LinkOpener): void {
  if (event.defaultPrevented || event.button !== 0) return;
  const target = event.target as Node | null;
  const start = target instanceof Element ? target : target?.parentElement;
  const link = start?.closest("a[href], area[href]");
  if (!link) return;
  const href = link.getAttribute("href") ?? "";
  if (href === "" || href.startsWith("#")) return;
  // An address that cannot be parsed throws here and the click takes its default course.
  const url = new URL(href, SITE_BASE_URL);
  if (!OPENED_SCHEMES.has(url.protocol)) return;
  event.preventDefault();
  if (opener.isDesktop()) {
    opener.openUrl(url.href).catch((error: unknown) => {
      console.warn("desktop: could not open link", error);
    });
  } else {
    window.open(url.href, "_blank", "noopener");
  }
}
