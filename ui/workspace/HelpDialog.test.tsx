import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { HelpDialog } from "./HelpDialog";

afterEach(cleanup);

describe("HelpDialog", () => {
  it("shows the Fountain reference with its cards and link, and closes on Escape", () => {
    const onClose = vi.fn();
    render(<HelpDialog topic="fountain" onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "Fountain Format Quick Reference" })).toBeTruthy();
    const titles = screen.getAllByRole("heading", { level: 3 }).map((h) => h.textContent);
    expect(titles).toEqual([
      "Scene headings",
      "Action",
      "Character names",
      "Dialogue",
      "Parentheticals",
      "Transitions",
      "Centered text",
      "Notes & comments",
      "Sections & synopses",
      "Screenplay typing",
    ]);
    expect(screen.getByText("Full Fountain spec").getAttribute("href")).toBe("https://fountain.io/syntax/");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("renders nothing without a topic", () => {
    const { container } = render(<HelpDialog topic={null} onClose={() => undefined} />);
    expect(container.innerHTML).toBe("");
  });
});
