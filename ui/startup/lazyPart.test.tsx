import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PartGuard } from "../dialogs/PartGuard";
import { lazyPart } from "./lazyPart";

afterEach(cleanup);

interface NoteProps {
  open: boolean;
  text: string;
}

const Note = ({ open, text }: NoteProps) => (open ? <p role="note">{text}</p> : <span data-testid="closed" />);

/** A part whose module and idle moment the test releases by hand. */
function controlledPart() {
  const idle = { resolve: () => undefined as void, promise: Promise.resolve() };
  idle.promise = new Promise<void>((resolve) => (idle.resolve = resolve));
  const importer = vi.fn(() => Promise.resolve(Note));
  const part = lazyPart<NoteProps>(importer, { name: "the note", neededNow: (p) => p.open, whenIdle: () => idle.promise });
  return { part, importer, idle };
}

const flush = () => act(async () => undefined);

describe("lazyPart", () => {
  it("a part not needed yet draws nothing and loads once the page is idle; later mounts draw in their first render", async () => {
    const { part, importer, idle } = controlledPart();
    render(<part.Part open={false} text="a" />);
    await flush();
    expect(importer).not.toHaveBeenCalled();
    expect(screen.queryByTestId("closed")).toBeNull();
    idle.resolve();
    await flush();
    expect(importer).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("closed")).toBeTruthy();
    cleanup();
    render(<part.Part open text="b" />);
    expect(screen.getByRole("note").textContent).toBe("b");
    expect(part.loaded()).toBe(Note);
    expect(importer).toHaveBeenCalledTimes(1);
  });

  it("a part needed before the idle moment (a dialog opened at once) loads without waiting and shows", async () => {
    const { part, importer } = controlledPart();
    const { rerender } = render(<part.Part open={false} text="a" />);
    rerender(<part.Part open text="now" />);
    expect(await screen.findByRole("note")).toBeTruthy();
    expect(screen.getByRole("note").textContent).toBe("now");
    expect(importer).toHaveBeenCalledTimes(1);
  });

  it("a module that fails to load shows the part's notice, and Try again loads it afresh", async () => {
    const importer = vi.fn<() => Promise<typeof Note>>().mockRejectedValueOnce(new Error("offline")).mockResolvedValue(Note);
    const part = lazyPart<NoteProps>(importer, { name: "the note", neededNow: (p) => p.open });
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(
      <PartGuard part="The note">
        <part.Part open text="back" />
      </PartGuard>,
    );
    expect(await screen.findByTestId("part-failed")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect((await screen.findByRole("note")).textContent).toBe("back");
    expect(importer).toHaveBeenCalledTimes(2);
    error.mockRestore();
  });
});
