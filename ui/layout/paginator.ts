import { baselineOf, PAGE_GEOMETRY, rightAlignedX } from "./geometry";
import type { LayoutItem, LayoutPage } from "./types";

/** A run to place on the next free line; an empty text is a blank line. */
export type LineRun = Omit<LayoutItem, "y">;

/** Builds the body pages of one layout call, line by line. */
export class Paginator {
  readonly pages: LayoutPage[] = [];
  current: LayoutPage | null = null;
  lineIndex = 0;
  bodyPages = 0;

  constructor(readonly linesPerPage: number) {}

  get pageCount(): number {
    return this.bodyPages;
  }

  get remaining(): number {
    return this.current ? this.linesPerPage - this.lineIndex : this.linesPerPage;
  }

  get atTopOfPage(): boolean {
    return this.current === null || this.lineIndex === 0;
  }

  newPage(): void {
    this.bodyPages += 1;
    const page: LayoutPage = { kind: "body", number: this.bodyPages, items: [] };
    if (this.bodyPages >= 2) {
      const text = `${this.bodyPages}.`;
      page.items.push({
        text,
        x: rightAlignedX(text),
        y: PAGE_GEOMETRY.pageNumberY,
        style: "regular",
        kind: "page_number",
      });
    }
    this.pages.push(page);
    this.current = page;
    this.lineIndex = 0;
  }

  ensurePage(): LayoutPage {
    if (!this.current) this.newPage();
    return this.current!;
  }

  baseline(index: number): number {
    return baselineOf(index);
  }

  skip(n: number): void {
    this.ensurePage();
    this.lineIndex = Math.min(this.lineIndex + n, this.linesPerPage);
  }

  emit(run: LineRun): void {
    this.ensurePage();
    if (this.lineIndex >= this.linesPerPage) this.newPage();
    if (run.text !== "") this.place(run, this.lineIndex);
    this.lineIndex += 1;
  }

  /** Adds a run on the baseline of the line just emitted, without advancing. */
  annotateLastLine(run: LineRun): void {
    this.ensurePage();
    if (run.text !== "") this.place(run, this.lineIndex - 1);
  }

  /** Puts a run with text on a line of the current page. */
  protected place(run: LineRun, lineIndex: number): void {
    this.current!.items.push(itemAt(run, this.baseline(lineIndex)));
  }
}

/**
 * Paginates as the layout does but keeps no page and no printed line: only the last body page each
 * source line is printed on, for the page map of a script too long to hold its printed lines.
 */
export class LinePageCounter extends Paginator {
  /** The last body page of each source line printed (none for a line that is not). */
  readonly linePages: number[] = [];
  private readonly blank: LayoutPage = { kind: "body", number: null, items: [] };

  override newPage(): void {
    this.bodyPages += 1;
    this.current = this.blank;
    this.lineIndex = 0;
  }

  protected override place(run: LineRun): void {
    if (run.line === undefined) return;
    const seen = this.linePages[run.line];
    if (seen === undefined || this.bodyPages > seen) this.linePages[run.line] = this.bodyPages;
  }
}

// Each shape written out whole: a property added to an object after it is made takes a store of its
// own, a second object for every printed line the page holds.
function itemAt(run: LineRun, y: number): LayoutItem {
  const { text, x, style, kind, line, parts, rtl } = run;
  const hasParts = parts !== undefined && parts.length > 0;
  if (rtl) {
    if (line === undefined) return hasParts ? { text, x, y, style, kind, parts, rtl } : { text, x, y, style, kind, rtl };
    return hasParts ? { text, x, y, style, kind, line, parts, rtl } : { text, x, y, style, kind, line, rtl };
  }
  if (line === undefined) return hasParts ? { text, x, y, style, kind, parts } : { text, x, y, style, kind };
  return hasParts ? { text, x, y, style, kind, line, parts } : { text, x, y, style, kind, line };
}
