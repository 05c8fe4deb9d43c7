import { layoutScreenplay } from "./layoutScreenplay";
import { buildScriptStructure, type ScriptToken } from "./model";
import type { PageMap } from "./types";

/** Lays the tokens out without a title page and tells each scene and each source line its page. */
export function pageMapOf(tokens: ScriptToken[]): PageMap {
  const layout = layoutScreenplay(buildScriptStructure(tokens), { includeTitlePage: false });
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
