import { desktopBridge } from "./bridge";

/**
 * The one rule that picks a page service's form: the desktop form inside the desktop program, the
 * stand-alone fallback elsewhere (a plain browser, tests). Only the chosen form is built.
 */
export function pickService<T>(
  desktop: () => T,
  standalone: () => T,
  inDesktop: () => boolean = () => desktopBridge.isDesktop(),
): T {
  return inDesktop() ? desktop() : standalone();
}
