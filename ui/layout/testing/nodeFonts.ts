// The screenplay font for tests and benchmarks in Node: read from the npm package that ships it, under the
// same file names the page build serves.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { ScreenplayFonts } from "../screenplayFonts";

const PACKAGE_FILES: Record<keyof ScreenplayFonts, string> = {
  regular: "400Regular/CourierPrime_400Regular.ttf",
  bold: "700Bold/CourierPrime_700Bold.ttf",
  italic: "400Regular_Italic/CourierPrime_400Regular_Italic.ttf",
  boldItalic: "700Bold_Italic/CourierPrime_700Bold_Italic.ttf",
};

export function readScreenplayFonts(): ScreenplayFonts {
  const root = dirname(createRequire(import.meta.url).resolve("@expo-google-fonts/courier-prime/package.json"));
  const read = (file: string) => new Uint8Array(readFileSync(join(root, file)));
  return {
    regular: read(PACKAGE_FILES.regular),
    bold: read(PACKAGE_FILES.bold),
    italic: read(PACKAGE_FILES.italic),
    boldItalic: read(PACKAGE_FILES.boldItalic),
  };
}
