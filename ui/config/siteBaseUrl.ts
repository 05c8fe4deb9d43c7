/** The build's value of the maker's web site (vite.config.ts defines it from the build-time setting). */
declare const __QF_SITE_BASE_URL__: string;

/** The maker's web site; links the page builds (sign-up, home, product page) start from it. */
export const SITE_BASE_URL: string = __QF_SITE_BASE_URL__;
