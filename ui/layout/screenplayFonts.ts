import * as fontkitModule from "@pdf-lib/fontkit";
import type { LayoutStyle } from "./types";

/** The four faces of the screenplay font as file bytes, one per layout style. */
export type ScreenplayFonts = Record<LayoutStyle, Uint8Array>;

export const SCREENPLAY_FONT_FOLDER = "/fonts/courier-prime";

export const SCREENPLAY_FONT_FILES: Readonly<Record<LayoutStyle, string>> = {
  regular: "CourierPrime-Regular.ttf",
  bold: "CourierPrime-Bold.ttf",
  italic: "CourierPrime-Italic.ttf",
  boldItalic: "CourierPrime-BoldItalic.ttf",
};

export const FONT_LOAD_FAILED = "Unable to load the screenplay font for PDF export.";

/** fontkit ships its ES build with a default export only; its typings declare named exports. */
export const fontkit: typeof fontkitModule =
  (fontkitModule as unknown as { default?: typeof fontkitModule }).default ?? fontkitModule;

/** Fetches the four faces in parallel; any failure fails the whole load with one message. */
export async function loadScreenplayFonts(folder: string = SCREENPLAY_FONT_FOLDER): Promise<ScreenplayFonts> {
  const styles = Object.keys(SCREENPLAY_FONT_FILES) as LayoutStyle[];
  try {
    const buffers = await Promise.all(
      styles.map(async (style) => {
        const response = await fetch(`${folder}/${SCREENPLAY_FONT_FILES[style]}`);
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        return new Uint8Array(await response.arrayBuffer());
      }),
    );
    return Object.fromEntries(styles.map((s, i) => [s, buffers[i]])) as ScreenplayFonts;
  } catch {
    throw new Error(FONT_LOAD_FAILED);
  }
}
