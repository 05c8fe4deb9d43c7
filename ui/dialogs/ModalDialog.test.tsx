import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ModalDialog } from "./ModalDialog";

afterEach(cleanup);

function TwoDialogs({ onCloseFirst, onCloseSecond }: { onCloseFirst: () => void; onCloseSecond: () => void }) {
  return (
    <>
      <ModalDialog open title="First" titleId="first" closeLabel="Close first" onClose={onCloseFirst}>
        <button type="button">first inside</button>
      </ModalDialog>
      <ModalDialog open title="Second" titleId="second" closeLabel="Close second" onClose={onCloseSecond}>
        <input aria-label="name" />
        <button type="button" disabled>
          disabled
        </button>
        <a href="#x">link</a>
        <span tabIndex={-1}>skipped</span>
      </ModalDialog>
    </>
  );
}

const tab = (shiftKey = false) => fireEvent.keyDown(document, { key: "Tab", shiftKey });

describe("ModalDialog", () => {
  it("closed renders nothing", () => {
    const { container } = render(<ModalDialog open={false} title="T" onClose={() => undefined} />);
    expect(container.innerHTML).toBe("");
  });

  it("Escape closes only the dialog added last and goes no further", () => {
    const first = vi.fn();
    const second = vi.fn();
    const outer = vi.fn();
    window.addEventListener("keydown", outer);
    render(<TwoDialogs onCloseFirst={first} onCloseSecond={second} />);
    fireEvent.keyDown(document, { key: "Escape" });
    window.removeEventListener("keydown", outer);
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
    expect(outer).not.toHaveBeenCalled();
  });

  it("Tab cycles only inside the topmost dialog", () => {
    render(<TwoDialogs onCloseFirst={() => undefined} onCloseSecond={() => undefined} />);
    const close = screen.getByRole("button", { name: "Close second" });
    const name = screen.getByLabelText("name");
    const link = screen.getByText("link");

    screen.getByText("first inside").focus(); // focus outside the topmost dialog
    tab();
    expect(document.activeElement).toBe(close);
    screen.getByText("first inside").focus();
    tab(true);
    expect(document.activeElement).toBe(link);
    tab();
    expect(document.activeElement).toBe(close);
    tab(true);
    expect(document.activeElement).toBe(link);
    name.focus();
    tab(); // a move in the middle is the browser's
    expect(document.activeElement).toBe(name);
  });

  it("Tab from outside a dialog whose only control is its close button lands on that button", () => {
    render(
      <ModalDialog open title="T" onClose={() => undefined}>
        text
      </ModalDialog>,
    );
    document.body.focus();
    tab();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Close help" }));
  });

  it("a click on the backdrop closes, a click inside does not", () => {
    const onClose = vi.fn();
    render(
      <ModalDialog open title="T" onClose={onClose}>
        <p>body</p>
      </ModalDialog>,
    );
    fireEvent.click(screen.getByText("body"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog").getAttribute("aria-labelledby")).toBe("help-modal-title");
  });
});
