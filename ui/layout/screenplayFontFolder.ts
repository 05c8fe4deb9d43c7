/** Where the page serves the screenplay font's faces; kept apart from the loader so naming the folder
 * does not bring in the font library. */
export const SCREENPLAY_FONT_FOLDER = "/fonts/courier-prime";
