import { SITE_BASE_URL } from "./siteBaseUrl";

/** The host name of a site address (the address itself when it cannot be read). */
export function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return url;
  }
}

/** The maker's web site as the writer reads its name in texts ("…on quillframe.example"). */
export const SITE_HOST: string = hostOf(SITE_BASE_URL);

/** The reason shown on web-edition features while an account is connected: they are on the web site. */
export const ON_WEBSITE_LABEL: string = `On ${SITE_HOST}`;
