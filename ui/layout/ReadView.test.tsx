import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { parseScreenplay } from "./model";
import { pickRunForLine, ReadView } from "./ReadView";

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
});
