import { SITE_BASE_URL } from "../config/siteBaseUrl";

function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return url;
  }
}

/** The host name of the maker's web site, as the sync texts name it. */
export const SITE_HOST: string = hostOf(SITE_BASE_URL);
