import { SITE_BASE_URL } from "../config/siteBaseUrl";

/** Where a writer without an account signs up from the desktop. */
export const SIGN_UP_URL = `${SITE_BASE_URL}/signup?from=desktop`;
