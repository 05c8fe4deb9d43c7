import { layoutBody } from "./layoutScreenplay";
import type { ScriptToken } from "./model";
import { LinePageCounter } from "./paginator";
import { PAGE_GEOMETRY } from "./geometry";
import { isTooLongToKeep, layoutOfTokens, structureOfTokens } from "./sharedLayout";
import type { PageMap, ScreenplayLayout } from "./types";

export { pageAtLine } from "./pageAtLine";

/**
 * Tells each scene and each source line its body page. The body pages are those of the layout the read
 * view and the export make of the same tokens (the title page is not counted), laid out once for all;
 * a parse too long for its layout to be kept is paginated the same way without holding printed lines.
 */
export function pageMapOf(tokens: ScriptToken[]): PageMap {
  return isTooLongToKeep(tokens) ? countedPageMap(tokens) : pageMapOfLayout(layoutOfTokens(tokens));
}

/** The same page map, counted while paginating instead of read from the printed lines. */
export function countedPageMap(tokens: readonly ScriptToken[]): PageMap {
  const counter = new LinePageCounter(PAGE_GEOMETRY.linesPerPage);
  const scenePages = layoutBody(structureOfTokens(tokens), counter);
  return { pageCount: counter.pageCount, scenePages, linePages: everyLine(counter.linePages) };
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
  return { pageCount: layout.pageCount, scenePages: layout.scenePages, linePages: everyLine(recorded) };
}

/**
 * The recorded pages with every line between them filled in: a line not printed is on the page above.
 * Filled in place (the list is the caller's own, made for this): a script of a million lines is not
 * copied into a second list of a million pages.
 */
function everyLine(recorded: number[]): number[] {
  if (recorded.length === 0) return recorded;
  let first = 0;
  while (recorded[first] === undefined) first++;
  let last = recorded[first];
  for (let line = 0; line < recorded.length; line++) {
    if (recorded[line] !== undefined) last = recorded[line];
    else recorded[line] = last;
  }
  return recorded;
}
