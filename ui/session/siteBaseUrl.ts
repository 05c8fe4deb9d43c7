/** The maker's web site; links the page builds (sign-up, home, product page) start from it. */
export const SITE_BASE_URL = "https://quillframe.example";
