import { describe, expect, it } from "vitest";
import { keepUnchangedPages } from "./readViewPages";
import type { LayoutItem, LayoutPage, ScreenplayLayout } from "./types";

const item = (text: string, line: number, more: Partial<LayoutItem> = {}): LayoutItem => ({ text, x: 108, y: 700, style: "regular", kind: "body", line, ...more });
const page = (number: number, ...items: LayoutItem[]): LayoutPage => ({ kind: "body", number, items });
const layoutOf = (...pages: LayoutPage[]): ScreenplayLayout => ({ pages, pageCount: pages.length, scenePages: new Map() });

describe("keepUnchangedPages", () => {
  const drawn = [page(1, item("One.", 0)), page(2, item("Two.", 2, { parts: ["MARY"] })), page(3, item("Three.", 4))];

  it.each([
    ["an equal page keeps the drawn object", page(1, item("One.", 0)), true],
    ["other text", page(1, item("One!", 0)), false],
    ["a moved source line", page(1, item("One.", 1)), false],
    ["another style", page(1, item("One.", 0, { style: "bold" })), false],
    ["another position", page(1, item("One.", 0, { y: 688 })), false],
    ["an extra run", page(1, item("One.", 0), item("More.", 1)), false],
    ["another number", page(4, item("One.", 0)), false],
  ])("%s", (_name, first, kept) => {
    const next = keepUnchangedPages(drawn, layoutOf(first));
    expect(next.pages[0] === drawn[0]).toBe(kept);
  });

  it("compares the parts of a run and keeps only the pages at the same place", () => {
    const next = keepUnchangedPages(drawn, layoutOf(page(1, item("One.", 0)), page(2, item("Two.", 2, { parts: ["JOHN"] })), page(3, item("Three.", 4)), page(4, item("Four.", 6))));
    expect(next.pages.map((p, i) => p === drawn[i])).toEqual([true, false, true, false]);
    expect(keepUnchangedPages([], layoutOf(page(1, item("One.", 0)))).pages[0]).not.toBe(drawn[0]);
  });
});
