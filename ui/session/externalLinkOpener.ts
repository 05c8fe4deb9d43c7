/**
 * How outside links reach the system browser.
 *
 * MERGE SEAM: the page bridge (ui/desktop/bridge.ts) is being built on another branch. Once it is in
 * the tree, replace the stand-alone body below with:
 *
 *   import { isDesktop, openUrl } from "../desktop/bridge";
 *   export const externalLinkOpener: LinkOpener = { isDesktop, openUrl };
 *
 * Until then links open as they do outside the desktop shell (a new window without opener).
 */
import type { LinkOpener } from "./externalLinks";

export const externalLinkOpener: LinkOpener = {
  isDesktop: () => false,
  openUrl: () => Promise.reject(new Error("desktop: not running inside the desktop app")),
};
