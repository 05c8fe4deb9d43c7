import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { parseScreenplay } from "./model";
import { pickRunForLine, ReadView, sheetOfLine } from "./ReadView";
import { layoutOfTokens } from "./sharedLayout";
import { SHEETS_AT_ENTRY } from "./sheetsDrawn";
import { generateScript } from "./testing/generateScript";
import { fileFallbackFonts, testFontsInstalled } from "./testing/nodeFallbackFonts";

afterEach(cleanup);

const SCRIPT = [
  "Title: Night Run", //        0
  "", //                        1
  "INT. KITCHEN - NIGHT", //    2
  "", //                        3
  "Mary pours coffee.", //      4
  "", //                        5
  "MARY", //                    6
  "Is he coming?", //           7
  "", //                        8
  "JOHN", //                    9
  "Not tonight.", //           10
].join("\n");

const tokens = parseScreenplay(SCRIPT).tokens;

function runs(container: HTMLElement) {
  return [...container.querySelectorAll(".writer-read__run")] as HTMLElement[];
}

describe("ReadView", () => {
  it("shows a hint while there is nothing to read", () => {
    render(<ReadView tokens={[]} active theme="dark" highlightParts={[]} />);
    expect(screen.getByText("Start typing to read your screenplay as pages.")).toBeTruthy();
  });

  it("renders the title page and numbered sheets with scene markers, themed and named", () => {
    const { container } = render(<ReadView tokens={tokens} active theme="paper" highlightParts={[]} />);
    const view = screen.getByRole("region", { name: "Read" });
    expect([view.className, view.getAttribute("data-theme")]).toEqual(["writer-read writer-fountain-theme", "paper"]);
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual(["Read", "Title page", "Page 1"]);
    const marker = container.querySelector(".writer-read__marker")!;
    expect(marker.getAttribute("data-scene-no")).toBe("1");
    expect(marker.nextElementSibling?.getAttribute("aria-label")).toBe("Page 1");
    const heading = runs(container).find((r) => r.textContent === "INT. KITCHEN - NIGHT")!;
    expect([heading.dataset.line, heading.dataset.kind, heading.style.left]).toEqual(["2", "body", `${(108 / 612) * 100}%`]);
  });

  it("shows a character the font lacks in a box at its face's own width, the line's cells on the line", () => {
    const { container } = render(<ReadView tokens={parseScreenplay("MEI\n灯台へ行く。 Да.").tokens} active theme="dark" highlightParts={[]} />);
    const line = runs(container).find((r) => r.textContent === "灯台へ行く。 Да.")!;
    const cells = [...line.querySelectorAll<HTMLElement>(".writer-read__cell")].map((c) => [c.textContent, c.style.width]);
    expect(cells).toEqual([["灯台へ行く。 Да", ""]]);
    // The line is narrowed into its cells where wider than they are, never widened.
    expect(line.dataset.cells).toBe("16");
  });

  // Each box in the order shown: its text, direction, first cell and width (none: its face's own); the plain text between them.
  const shown = (line: Element) =>
    [...line.childNodes].map((node) =>
      node instanceof HTMLElement ? [node.textContent, node.dir, node.dataset.cell, node.style.width] : node.textContent,
    );

  it.each([
    ["a Hebrew heading", "INT. בית קפה - יום",
      ["INT. ", ["יום", "rtl", "5", ""], " - ", ["בית קפה", "rtl", "11", ""]]],
    ["an Arabic heading", "INT. القاهرة - ليل",
      ["INT. ", ["ليل", "rtl", "5", ""], " - ", ["القاهرة", "rtl", "11", ""]]],
    ["a Hebrew action line, its full stop at its left end", "הוא יושב.", [".", ["הוא יושב", "rtl", "1", ""]]],
    // A wrapped line of a right-to-left paragraph that begins with a Latin word keeps the paragraph's
    // direction: the Latin word at its right end, the full stop at its left end.
    [
      "the wrapped line of a right-to-left paragraph that begins with a Latin word",
      `${"שלום ".repeat(12)}hello עולם.`,
      [".", ["עולם", "rtl", "1", ""], " HELLO"],
      (r: HTMLElement) => r.textContent!.includes("HELLO"),
    ],
  ])("shows %s right to left, a box a word in the order the PDF prints it", (_name, text, boxes, which?: (r: HTMLElement) => boolean) => {
    const { container } = render(<ReadView tokens={parseScreenplay(`.${text}\n\n`).tokens} active theme="dark" highlightParts={[]} />);
    const line = runs(container).find((r) => r.dataset.kind !== "page_number" && r.textContent !== "" && (which?.(r) ?? true))!;
    expect(shown(line)).toEqual(boxes);
  });

  // A wrapped line with no right-to-left letter of its own takes its paragraph's direction: its neutrals
  // stand where the paragraph's reader expects them, as the editor shows them and the PDF prints them.
  it.each([
    ["a Hebrew paragraph's last line of a number and a full stop", `${"שלום ".repeat(12)}131.`, [".131"]],
    ["a Hebrew paragraph's last line of a number in brackets", `${"שלום ".repeat(12)}(12)`, ["(12)"]],
    ["an Arabic paragraph's last line of a time and a dash", `${"مرحبا ".repeat(10)}3:45 -`, ["- 3:45"]],
    ["a Hebrew paragraph's last line of Latin words", `${"שלום ".repeat(12)}hello world.`, [".HELLO WORLD"]],
    ["an English paragraph's last line of a number and a full stop", `${"hello ".repeat(10)}131.`, ["131."]],
  ])("shows %s in its paragraph's direction", (_name, text, boxes) => {
    const { container } = render(<ReadView tokens={parseScreenplay(`.${text}\n\n`).tokens} active theme="dark" highlightParts={[]} />);
    const lines = runs(container).filter((r) => r.dataset.kind !== "page_number" && r.textContent !== "");
    expect(lines).toHaveLength(2);
    expect(shown(lines[1]!)).toEqual(boxes);
  });

  it.runIf(testFontsInstalled())("draws a run in the installed face the PDF prints it in, loaded once Read shows it", async () => {
    const loaded: { family: string; size: number }[] = [];
    vi.stubGlobal(
      "FontFace",
      class {
        constructor(readonly family: string, readonly bytes: ArrayBuffer) {}
        load() {
          loaded.push({ family: this.family, size: this.bytes.byteLength });
          return Promise.resolve(this);
        }
      },
    );
    const added = vi.fn();
    const fonts = Object.getOwnPropertyDescriptor(document, "fonts");
    Object.defineProperty(document, "fonts", { value: { add: added }, configurable: true });
    const service = fileFallbackFonts();
    const script = parseScreenplay(".INT. בית קפה - יום\n\n").tokens;
    const { container, rerender } = render(<ReadView tokens={script} active={false} theme="dark" highlightParts={[]} fallbackFonts={service} />);
    expect(service.lookups).toEqual([]);
    rerender(<ReadView tokens={script} active theme="dark" highlightParts={[]} fallbackFonts={service} />);
    await vi.waitFor(() => expect(container.querySelector<HTMLElement>('[dir="rtl"]')!.style.fontFamily).toContain("QuillFrame Read"), { timeout: 20_000 });
    expect(service.lookups).toEqual([{ regular: "ביתקפהום" }]);
    expect(service.fetched).toHaveLength(1);
    expect([loaded.length, added.mock.calls.length]).toEqual([1, 1]);
    vi.unstubAllGlobals();
    if (fonts) Object.defineProperty(document, "fonts", fonts);
    else delete (document as { fonts?: FontFaceSet }).fonts;
  });

  it("highlights the runs of selected parts in selection colours", () => {
    const { container } = render(<ReadView tokens={tokens} active theme="dark" highlightParts={["JOHN", "MARY"]} />);
    const coloured = runs(container)
      .filter((r) => r.dataset.highlighted !== undefined)
      .map((r) => [r.textContent, r.dataset.highlightColour]);
    expect(coloured).toEqual([["MARY", "2"], ["Is he coming?", "2"], ["JOHN", "1"], ["Not tonight.", "1"]]);
  });

  it("leads a clicked run back to its source line, unless text is selected", () => {
    const onRunSelect = vi.fn();
    const { container } = render(<ReadView tokens={tokens} active theme="dark" highlightParts={[]} onRunSelect={onRunSelect} />);
    expect(container.querySelector(".writer-read__body")!.hasAttribute("data-jump")).toBe(true);
    fireEvent.click(runs(container).find((r) => r.textContent === "Not tonight.")!);
    expect(onRunSelect).toHaveBeenCalledWith({ line: 10 });
    vi.spyOn(window, "getSelection").mockReturnValue({ toString: () => "Not" } as Selection);
    fireEvent.click(runs(container).find((r) => r.textContent === "JOHN")!);
    expect(onRunSelect).toHaveBeenCalledTimes(1);
    vi.restoreAllMocks();
  });

  it("opens at the top of a picked scene's page once the parse is in, else at the line in the middle", () => {
    const at = (element: Element) => {
      const top = element.matches('[data-scene-no="1"]') ? 700 : element.matches(".writer-read__body") ? 100 : 0;
      return DOMRect.fromRect({ x: 0, y: top, width: 10, height: 10 });
    };
    const boxes = vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      return at(this);
    });
    try {
      const openAt = { line: 2, key: 1, sceneNo: 1 };
      const { container, rerender } = render(<ReadView tokens={tokens} active isParsing theme="dark" highlightParts={[]} openAt={openAt} />);
      const body = container.querySelector(".writer-read__body") as HTMLElement;
      expect(body.scrollTop).toBe(0);
      rerender(<ReadView tokens={tokens} active theme="dark" highlightParts={[]} openAt={openAt} />);
      expect(body.scrollTop).toBe(600);
      // No such scene: the line in the middle, as when no scene was picked.
      rerender(<ReadView tokens={tokens} active theme="dark" highlightParts={[]} openAt={{ line: 2, key: 2, sceneNo: 9 }} />);
      expect(body.scrollTop).toBe(500);
    } finally {
      boxes.mockRestore();
    }
  });

  it("keeps its last pages while hidden", () => {
    const { container, rerender } = render(<ReadView tokens={tokens} active theme="dark" highlightParts={[]} />);
    rerender(<ReadView tokens={parseScreenplay("Other text.").tokens} active={false} theme="dark" highlightParts={[]} />);
    expect(runs(container).some((r) => r.textContent === "Not tonight.")).toBe(true);
  });

  it.each([
    ["the blank line between two speeches opens at the last run before it", 8, "Is he coming?"],
    ["a line on a run opens there", 9, "JOHN"],
    ["a line before every run opens at the first run", 0, "INT. KITCHEN - NIGHT"],
  ])("%s", (_name, line, text) => {
    const { container } = render(<ReadView tokens={parseScreenplay(SCRIPT.split("\n").slice(2).join("\n")).tokens} active theme="dark" highlightParts={[]} />);
    // Lines shift by 2 without the title page; line 0 is the heading.
    expect(pickRunForLine(container, line - 2)?.textContent).toBe(text);
  });

  describe("a long script", () => {
    const long = parseScreenplay(generateScript(30).text).tokens;
    const pages = layoutOfTokens(long).pages;
    const sheetsOf = (container: HTMLElement) => [...container.querySelectorAll<HTMLElement>(".writer-read__sheet")];
    const drawnSheets = (container: HTMLElement) =>
      sheetsOf(container).flatMap((sheet, i) => (sheet.querySelector(".writer-read__run") ? [i] : []));
    afterEach(() => {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    });

    it("draws the sheets in view at entry, every sheet at its place, and the rest when the page is idle", async () => {
      vi.useFakeTimers();
      expect(pages.length).toBeGreaterThan(SHEETS_AT_ENTRY + 8);
      const { container } = render(<ReadView tokens={long} active theme="dark" highlightParts={[]} />);
      expect(sheetsOf(container)).toHaveLength(pages.length);
      expect(drawnSheets(container)).toEqual([...Array(SHEETS_AT_ENTRY).keys()]);
      expect(sheetsOf(container)[SHEETS_AT_ENTRY].hasAttribute("data-pending")).toBe(true);
      for (let slice = 0; slice < pages.length; slice++) await act(() => vi.advanceTimersByTimeAsync(50));
      expect(drawnSheets(container)).toHaveLength(pages.length);
      expect(container.querySelectorAll("[data-pending]")).toHaveLength(0);
      // The same runs as a layout drawn whole.
      expect(runs(container).map((r) => r.textContent)).toEqual(pages.flatMap((page) => page.items.map((item) => item.text)));
    });

    it("draws at once a sheet scrolled near the view, and the sheet a jump opens at", async () => {
      const observed: Element[] = [];
      let notify!: (entries: Array<{ target: Element; isIntersecting: boolean }>) => void;
      vi.stubGlobal(
        "IntersectionObserver",
        class {
          constructor(callback: typeof notify) {
            notify = callback;
          }
          observe(element: Element) {
            observed.push(element);
          }
          disconnect() {}
        },
      );
      vi.useFakeTimers();
      const far = pages.length - 2;
      const line = Math.max(...pages[far].items.flatMap((item) => (item.line === undefined ? [] : [item.line])));
      expect(sheetOfLine(pages, line)).toBe(far);
      const { container, rerender } = render(<ReadView tokens={long} active theme="dark" highlightParts={[]} />);
      expect(observed).toContain(sheetsOf(container)[SHEETS_AT_ENTRY + 2]);
      act(() => notify([{ target: sheetsOf(container)[SHEETS_AT_ENTRY + 2], isIntersecting: true }]));
      expect(drawnSheets(container)).toEqual([...Array(SHEETS_AT_ENTRY).keys(), SHEETS_AT_ENTRY + 2]);

      rerender(<ReadView tokens={long} active theme="dark" highlightParts={[]} openAt={{ line, key: 1 }} />);
      expect(drawnSheets(container)).toContain(far);
      expect(pickRunForLine(container, line)?.closest(".writer-read__sheet")).toBe(sheetsOf(container)[far]);
      rerender(<ReadView tokens={long} active theme="dark" highlightParts={[]} openAt={{ line, key: 1 }} />);
      expect(drawnSheets(container)).toContain(far);
    });
  });
});
