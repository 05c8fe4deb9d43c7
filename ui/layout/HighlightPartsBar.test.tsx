import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { HighlightPartsBar } from "./HighlightPartsBar";
import { PartPicker } from "./PartPicker";
import type { ReadingPart } from "./readingParts";

afterEach(cleanup);

const parts: ReadingPart[] = [
  { id: "@directions", label: "Stage directions", lineCount: 9 },
  { id: "BOB", label: "BOB", lineCount: 5 },
  { id: "ANN", label: "ANN", lineCount: 2 },
];

describe("HighlightPartsBar", () => {
  it("offers to choose parts while none is selected", () => {
    render(<HighlightPartsBar parts={parts} selection={[]} onToggle={vi.fn()} onClear={vi.fn()} onDownload={vi.fn()} />);
    expect(screen.getByRole("button", { name: "Choose parts" })).toBeTruthy();
    expect(screen.queryByRole("list", { name: "Highlighted parts" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Download PDF" })).toBeNull();
  });

  it("shows a chip per selected part in its colour; a chip or Clear acts and gives focus back", () => {
    const onToggle = vi.fn();
    const onClear = vi.fn();
    render(<HighlightPartsBar parts={parts} selection={["BOB", "@directions"]} onToggle={onToggle} onClear={onClear} onDownload={vi.fn()} />);
    const chips = within(screen.getByRole("list", { name: "Highlighted parts" })).getAllByRole("button");
    expect(chips.map((c) => [c.getAttribute("aria-label"), c.querySelector("[data-part-swatch]")?.getAttribute("data-part-swatch")])).toEqual([
      ["Stop highlighting BOB", "0"],
      ["Stop highlighting Stage directions", "1"],
    ]);
    fireEvent.click(chips[1]);
    expect(onToggle).toHaveBeenCalledWith("@directions");
    const change = screen.getByRole("button", { name: "Change" });
    expect(document.activeElement).toBe(change);
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(onClear).toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Download PDF" })).toBeTruthy();
  });

  it("opens the picker in a dialog that takes focus and gives it back when closed", () => {
    render(<HighlightPartsBar parts={parts} selection={[]} onToggle={vi.fn()} onClear={vi.fn()} />);
    fireEvent.click(screen.getByRole("button", { name: "Choose parts" }));
    const dialog = screen.getByRole("dialog", { name: "Highlight parts" });
    expect(within(dialog).getByText("Tick the parts you're reading. Each gets its own highlight colour.")).toBeTruthy();
    expect(document.activeElement).toBe(within(dialog).getByRole("searchbox", { name: "Search parts" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Choose parts" }));
  });
});

describe("PartPicker", () => {
  const many: ReadingPart[] = Array.from({ length: 45 }, (_, i) => ({ id: `P${i}`, label: `P${i}`, lineCount: 1 }));
  const boxes = () => screen.getAllByRole("checkbox") as HTMLInputElement[];

  it("disables unticked boxes at the limit, and enables them again below it", () => {
    const forty = many.slice(0, 40).map((p) => p.id);
    const { rerender } = render(<PartPicker parts={many} selection={forty} onToggle={vi.fn()} />);
    expect(screen.getByRole("status").textContent).toBe("That's the most parts at once (40). Clear one to add another.");
    expect(boxes().filter((b) => b.disabled).length).toBe(5);
    rerender(<PartPicker parts={many} selection={forty.slice(1)} onToggle={vi.fn()} />);
    expect(screen.queryByRole("status")).toBeNull();
    expect(boxes().some((b) => b.disabled)).toBe(false);
  });

  it("filters by label ignoring case, tells when nothing matches, and toggles a part", () => {
    const onToggle = vi.fn();
    render(<PartPicker parts={parts} selection={[]} onToggle={onToggle} />);
    const search = screen.getByRole("searchbox", { name: "Search parts" });
    fireEvent.change(search, { target: { value: "  stage " } });
    expect(boxes()).toHaveLength(1);
    fireEvent.click(boxes()[0]);
    expect(onToggle).toHaveBeenCalledWith("@directions");
    fireEvent.change(search, { target: { value: "Zed" } });
    expect(screen.getByText("No part matches “Zed”.")).toBeTruthy();
  });
});
