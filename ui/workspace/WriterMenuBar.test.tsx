import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { WorkspaceMenu } from "./menuTypes";
import { WriterMenuBar } from "./WriterMenuBar";

afterEach(cleanup);

const run = { open: vi.fn(), save: vi.fn(), undo: vi.fn(), light: vi.fn(), about: vi.fn() };

const MENUS: WorkspaceMenu[] = [
  {
    label: "File",
    entries: [
      { label: "Open…", shortcut: "Cmd/Ctrl+O", onClick: run.open },
      { kind: "separator" },
      { label: "Save", onClick: run.save },
      { kind: "submenu", label: "Import", entries: [{ label: "PDF…", onClick: vi.fn(), disabled: true, disabledReason: "Read only" }] },
    ],
  },
  { label: "Edit", entries: [{ label: "Undo", shortcut: "Cmd/Ctrl+Z", onClick: run.undo, disabled: true }] },
  {
    label: "View",
    entries: [
      {
        kind: "submenu",
        label: "Editor theme",
        detail: "Quill Dark",
        entries: [{ kind: "heading", label: "Light" }, { label: "Daylight", checked: false, onClick: run.light }],
      },
    ],
  },
  { label: "Help", entries: [{ label: "About QuillFrame Writer…", onClick: run.about }] },
];

function setup() {
  render(<WriterMenuBar menus={MENUS} />);
  const bar = screen.getByRole("menubar", { name: "Writer menu" });
  const button = (label: string) => screen.getByRole("menuitem", { name: label });
  const key = (k: string) => fireEvent.keyDown(document.activeElement ?? bar, { key: k });
  const focused = () => (document.activeElement as HTMLElement | null)?.textContent ?? "";
  return { bar, button, key, focused };
}

describe("WriterMenuBar", () => {
  it("walks with the keyboard: down opens, rows wrap, separators are skipped, Home/End, right wraps to File, Escape returns", () => {
    const { button, key, focused } = setup();
    button("File").focus();
    key("ArrowDown");
    expect(screen.getByRole("menu", { name: "File" })).toBeTruthy();
    expect(focused()).toContain("Open…");
    key("ArrowDown");
    expect(focused()).toContain("Save");
    key("ArrowDown");
    expect(focused()).toContain("Import");
    key("ArrowDown");
    expect(focused()).toContain("Open…");
    key("ArrowUp");
    expect(focused()).toContain("Import");
    key("Home");
    expect(focused()).toContain("Open…");
    key("End");
    expect(focused()).toContain("Import");
    key("ArrowLeft");
    expect(screen.getByRole("menu", { name: "Help" })).toBeTruthy();
    expect(document.activeElement).toBe(button("Help"));
    key("ArrowRight");
    expect(screen.getByRole("menu", { name: "File" })).toBeTruthy();
    expect(screen.queryByRole("menu", { name: "Help" })).toBeNull();
    key("ArrowDown"); // from no row: the first one
    expect(focused()).toContain("Open…");
    key("Escape");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(button("File"));
    key("ArrowRight");
    expect(document.activeElement).toBe(button("Edit"));
    expect(screen.queryByRole("menu")).toBeNull();
    key("ArrowLeft");
    key("ArrowLeft");
    expect(document.activeElement).toBe(button("Help"));
  });

  it("clicks open and close, hover switches menus while one is open, a press outside closes", () => {
    const { button } = setup();
    fireEvent.mouseEnter(button("Edit"));
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(button("File"));
    expect(button("File").getAttribute("aria-expanded")).toBe("true");
    fireEvent.mouseEnter(button("Edit"));
    expect(screen.getByRole("menu", { name: "Edit" })).toBeTruthy();
    fireEvent.click(button("Edit"));
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(button("Help"));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("a pointer press on a menu button, a submenu row or a row leaves the focus in the text, whose row then runs", () => {
    const { button } = setup();
    const text = document.body.appendChild(document.createElement("textarea"));
    text.focus();
    // The default of a press is what moves the focus: each press is kept from it.
    const press = (target: HTMLElement) => {
      expect(fireEvent.mouseDown(target), target.textContent ?? "").toBe(false);
      fireEvent.mouseUp(target);
      fireEvent.click(target);
    };
    press(button("File"));
    press(screen.getByRole("menuitem", { name: /Import/ }));
    press(button("Help"));
    press(screen.getByRole("menuitem", { name: /About/ }));
    expect(run.about).toHaveBeenCalledOnce();
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(text);
    text.remove();
  });

  it("rows: shortcut or reason at the right, disabled rows do nothing, enabled rows close the menu and run", () => {
    const { button } = setup();
    fireEvent.click(button("Edit"));
    const undo = screen.getByRole("menuitem", { name: /Undo/ });
    expect(undo.getAttribute("aria-disabled")).toBe("true");
    expect(undo.textContent).toContain("Cmd/Ctrl+Z");
    fireEvent.click(undo);
    expect(run.undo).not.toHaveBeenCalled();
    expect(screen.getByRole("menu", { name: "Edit" })).toBeTruthy();

    fireEvent.click(button("File"));
    const importRow = screen.getByRole("menuitem", { name: /Import/ });
    expect(importRow.textContent).toContain("▸");
    fireEvent.click(importRow);
    expect(importRow.textContent).toContain("▾");
    expect(screen.getByRole("menuitem", { name: "PDF…. Read only" }).textContent).toContain("Read only");
    fireEvent.click(screen.getByRole("menuitem", { name: /Save/ }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(run.save).toHaveBeenCalledOnce();
  });

  it("a submenu shows its detail, headings are not rows, check rows are radios; another menu collapses it", () => {
    const { button, key, focused } = setup();
    fireEvent.click(button("View"));
    const theme = screen.getByRole("menuitem", { name: /Editor theme/ });
    expect(theme.textContent).toContain("Quill Dark");
    fireEvent.click(theme);
    const daylight = screen.getByRole("menuitemradio", { name: "Daylight" });
    expect(daylight.getAttribute("aria-checked")).toBe("false");
    theme.focus();
    key("ArrowDown");
    expect(focused()).toContain("Daylight");
    key("ArrowRight");
    key("ArrowLeft");
    expect(screen.queryByRole("menuitemradio", { name: "Daylight" })).toBeNull();
  });
});
