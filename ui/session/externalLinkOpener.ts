/** How outside links reach the system browser: the opener of the desktop shell. */
import { isDesktop, openUrl } from "../desktop/bridge";
import type { LinkOpener } from "./externalLinks";

export const externalLinkOpener: LinkOpener = { isDesktop, openUrl };
