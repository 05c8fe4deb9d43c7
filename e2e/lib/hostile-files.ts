// Writes the hostile import files into a folder and prints their paths as one JSON line:
//   npx vite-node e2e/lib/hostile-files.ts FOLDER
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  emptyPagesPdf, entityBombFdx, HOSTILE_SIZES, largeCapitalsDocx, largeMoreLinesDocx, longAttributeFdx, longDialogueFdx,
  largeScreenplayDocx, longSpanPdf, nulGlyphLetterPdf,
  screenplayPagesPdf, unclosedNotesFountain, unclosedParagraphsDocx,
} from "../../ui/formats/testing/hostileFiles";
import { readScreenplayFonts } from "../../ui/layout/testing/nodeFonts";

const folder = process.argv[2];
if (!folder) throw new Error("usage: hostile-files.ts FOLDER");
const files: Record<string, Uint8Array | string> = {
  "entity bomb.fdx": entityBombFdx(9),
  "entity text.fdx": entityBombFdx(4),
  "long dialogue.fdx": longDialogueFdx(HOSTILE_SIZES.fdx),
  "long attribute.fdx": longAttributeFdx(HOSTILE_SIZES.fdx),
  // 1,600,000 paragraph tags never closed: 47 MB of XML.
  "unclosed paragraphs.docx": unclosedParagraphsDocx(1_600_000),
  "near the limit.docx": largeScreenplayDocx(HOSTILE_SIZES.nearLimit),
  "capitals near the limit.docx": largeCapitalsDocx(HOSTILE_SIZES.nearLimit),
  // A Word file near the limit that comes in as plain text (benchmark only).
  "more lines near the limit.docx": largeMoreLinesDocx(HOSTILE_SIZES.nearLimit),
  "empty pages.pdf": emptyPagesPdf(10_000),
  "many pages.pdf": screenplayPagesPdf(3_000),
  "at the page limit.pdf": screenplayPagesPdf(1_000),
  "unmapped glyphs.pdf": nulGlyphLetterPdf(),
  "unclosed notes.fountain": unclosedNotesFountain(100_000),
  // Our own PDF whose action goes on in one marked span of about 3 MB.
  "long span.pdf": await longSpanPdf(readScreenplayFonts()),
};
const paths: Record<string, string> = {};
for (const [name, contents] of Object.entries(files)) {
  paths[name] = join(folder, name);
  writeFileSync(paths[name], contents);
}
console.log(JSON.stringify(paths));
