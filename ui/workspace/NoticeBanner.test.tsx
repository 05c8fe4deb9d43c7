import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { NoticeBanner } from "./NoticeBanner";

afterEach(cleanup);

describe("NoticeBanner", () => {
  it("shows the single action first, runs actions without dismissing, and dismisses only by ×", () => {
    const first = vi.fn();
    const second = vi.fn();
    const onDismiss = vi.fn();
    render(
      <NoticeBanner
        notice={{
          kind: "info",
          message: "Exported.",
          detail: { summary: "Details", text: "line 1\nline 2" },
          action: { label: "Open", run: first },
          actions: [{ label: "Reveal", run: second }],
        }}
        onDismiss={onDismiss}
      />,
    );
    const buttons = screen.getAllByRole("button").map((b) => b.textContent);
    expect(buttons).toEqual(["Open", "Reveal", "×"]);
    expect(screen.getByRole("status").textContent).toContain("Exported.");
    expect(screen.getByText("Details").parentElement!.textContent).toBe("Detailsline 1\nline 2");
    fireEvent.click(screen.getByText("Open"));
    fireEvent.click(screen.getByText("Reveal"));
    expect([first.mock.calls.length, second.mock.calls.length, onDismiss.mock.calls.length]).toEqual([1, 1, 0]);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it("shows in the window's notice stack, outside the workspace's flow, in the banners' order", () => {
    const page = (first: string | null, second: string | null) => (
      <div className="workspace">
        <NoticeBanner notice={first ? { kind: "info", message: first } : null} onDismiss={() => undefined} />
        <NoticeBanner notice={second ? { kind: "error", message: second } : null} onDismiss={() => undefined} />
      </div>
    );
    const { container, rerender } = render(page(null, "Could not export."));
    // In the page only a place that takes no room.
    expect([...container.querySelectorAll(".workspace *")].every((e) => (e as HTMLElement).hidden)).toBe(true);
    // The first banner's notice comes later and still shows first.
    rerender(page("Update ready.", "Could not export."));
    const stacks = document.body.querySelectorAll(":scope > .qf-notices");
    expect(stacks).toHaveLength(1);
    expect([...stacks[0].children].map((n) => [n.getAttribute("role"), n.textContent])).toEqual([
      ["status", "Update ready.×"],
      ["alert", "Could not export.×"],
    ]);
    cleanup();
    expect(document.querySelector(".qf-notices")!.children).toHaveLength(0);
  });

  it("an error is an alert; no notice renders nothing", () => {
    const { rerender, container } = render(<NoticeBanner notice={{ kind: "error", message: "Nope." }} onDismiss={() => undefined} />);
    expect(screen.getByRole("alert").textContent).toContain("Nope.");
    rerender(<NoticeBanner notice={null} onDismiss={() => undefined} />);
    expect(container.innerHTML).toBe("");
  });
});
