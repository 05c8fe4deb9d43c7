import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { autosaveStatus } from "../session/autosaveStatus";
import { autosaveText, savedTimeText } from "./autosaveText";
import { WriterTitleBar } from "./WriterTitleBar";

afterEach(cleanup);

const FILE = { path: "/s/pilot.fountain", name: "pilot.fountain", modifiedMs: Date.UTC(2026, 0, 5, 14, 5) };
const SAVED_AT = "2026-01-05T14:05:00.000Z";

describe("the autosave label", () => {
  it.each([
    ["no file yet", autosaveStatus(null, false, { kind: "idle" }), "Script not saved yet"],
    ["a new script typed into", autosaveStatus(null, true, { kind: "idle" }), "Script not saved yet"],
    ["unsaved edits of an open file", autosaveStatus(FILE, true, { kind: "idle" }), "Changes not saved yet"],
    ["saving", autosaveStatus(FILE, true, { kind: "saving" }), "Saving script…"],
    ["saved", autosaveStatus(FILE, false, { kind: "saved", at: SAVED_AT }), `Script saved ${savedTimeText(SAVED_AT)}`],
    ["a failed write", autosaveStatus(FILE, true, { kind: "error", message: "The disk is full." }), "Script autosave failed: The disk is full."],
    ["a failed Save or Save As", autosaveStatus(FILE, true, { kind: "error", message: "The disk is full.", during: "save" }), "Script save failed: The disk is full."],
    ["a failed save without a label or message", { status: "error", failed: "save" as const }, "Save failed"],
    ["saved without a time", { status: "saved", resourceLabel: "Script" }, "Script autosave ready"],
    ["an error without a message", { status: "error", resourceLabel: "Script" }, "Script autosave failed"],
    ["unsaved without a label", { status: "unsaved" }, "Changes not saved yet"],
    ["saving without a label", { status: "saving" }, "Saving…"],
    ["a time that cannot be read", { status: "saved", lastSavedAt: "not a time", resourceLabel: "Script" }, "Script saved just now"],
  ])("%s", (_state, status, text) => {
    expect(autosaveText(status)).toBe(text);
  });

  it("the saved time is two-digit hours and minutes", () => {
    expect(savedTimeText(SAVED_AT)).toMatch(/^\d{2}[:.]\d{2}( [AP]M)?$/);
  });
});

describe("WriterTitleBar", () => {
  it("shows the title, the stage, a disabled edit button with its reason and the status class", () => {
    render(<WriterTitleBar title="" stageLabel="New script" autosave={{ status: "error", errorMessage: "Permission denied", resourceLabel: "Script" }} />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Untitled draft");
    expect(screen.getByText("New script")).toBeTruthy();
    const edit = screen.getByRole("button", { name: "Edit draft details. Sign in required" }) as HTMLButtonElement;
    expect(edit.disabled).toBe(true);
    expect(edit.title).toBe("Sign in to edit draft details");
    const label = screen.getByText("Script autosave failed: Permission denied");
    expect(label.className).toBe("writer-autosave writer-autosave--error");
  });

  it("with a reason from the account, the edit button's tooltip names it; a versions badge without action is disabled", () => {
    render(
      <WriterTitleBar
        title="Pilot"
        stageLabel="On this computer"
        editDisabledReason="On the website"
        autosave={{ status: "saved", lastSavedAt: SAVED_AT, resourceLabel: "Script" }}
        versions={{ label: "Not synced", isPublished: false }}
      />,
    );
    expect((screen.getByRole("button", { name: "Edit draft details. On the website" }) as HTMLButtonElement).title).toBe("Edit draft details. On the website");
    expect((screen.getByRole("button", { name: "Not synced. Sign in to keep versions and publish" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
