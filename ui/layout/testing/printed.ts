// A script taken through the whole pipeline for tests: parse, structure, cast, page map and the PDF as
// poppler reads it back.
import { buildScreenplayPdf } from "../buildScreenplayPdf";
import { buildScriptStructure, countCharacterCues, parseScreenplay } from "../model";
import { pageMapOf } from "../pageMap";
import type { PageMap } from "../types";
import type { ParsedScreenplay, ScriptStructure } from "../../screenplay";
import { readScreenplayFonts } from "./nodeFonts";
import { allPageTexts, writeTempPdf } from "./poppler";

const fonts = readScreenplayFonts();

export interface Printed {
  parsed: ParsedScreenplay;
  structure: ScriptStructure;
  cast: string[];
  pageMap: PageMap;
  /** The text of each page of the PDF, the title page first when there is one. */
  pages: string[];
  /** Every word of the PDF in reading order. */
  words: string[];
  pageCount: number;
}

export const wordsOf = (text: string) => text.split(/\s+/).filter(Boolean);

export async function printed(text: string): Promise<Printed> {
  const parsed = parseScreenplay(text);
  const structure = buildScriptStructure(parsed.tokens);
  const result = await buildScreenplayPdf(text, "Script", fonts);
  const pages = allPageTexts(writeTempPdf(result.bytes));
  return {
    parsed,
    structure,
    cast: countCharacterCues(parsed.tokens).map((entry) => entry.name),
    pageMap: pageMapOf(parsed.tokens),
    pages,
    words: pages.flatMap(wordsOf),
    pageCount: result.pageCount,
  };
}
