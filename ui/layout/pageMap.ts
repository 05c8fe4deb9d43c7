import type { ScriptToken } from "./model";
import { layoutOfTokens } from "./sharedLayout";
import type { PageMap, ScreenplayLayout } from "./types";

/**
 * Tells each scene and each source line its body page. The body pages are those of the layout the read
 * view and the export make of the same tokens (the title page is not counted), laid out once for all.
 */
export function pageMapOf(tokens: ScriptToken[]): PageMap {
  return pageMapOfLayout(layoutOfTokens(tokens));
}

/** The page map of a layout's body pages. */
export function pageMapOfLayout(layout: ScreenplayLayout): PageMap {
  const recorded: number[] = [];
  let bodyIndex = 0;
  for (const page of layout.pages) {
    if (page.kind !== "body") continue;
    bodyIndex += 1;
    const number = page.number ?? bodyIndex;
    for (const item of page.items) {
      if (item.line === undefined) continue;
      const seen = recorded[item.line];
      if (seen === undefined || number > seen) recorded[item.line] = number;
    }
  }
  const linePages: number[] = [];
  if (recorded.length > 0) {
    let first = 0;
    while (recorded[first] === undefined) first++;
    let last = recorded[first];
    for (let line = 0; line < recorded.length; line++) {
      if (recorded[line] !== undefined) last = recorded[line];
      linePages.push(line < first ? recorded[first] : last);
    }
  }
  return { pageCount: layout.pageCount, scenePages: layout.scenePages, linePages };
}

export function pageAtLine(linePages: number[], line: number): number | null {
  if (linePages.length === 0) return null;
  const i = Math.min(Math.max(Math.trunc(line), 0), linePages.length - 1);
  return linePages[i];
}
