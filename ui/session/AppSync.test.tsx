import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ANNA, fakeAccountClient } from "../account/testing/fakeAccountClient";
import { FakeService, linkFor } from "../sync/testing/fakeSync";
import { browserUpdateClient } from "../updates/updateClient";
import { App } from "./App";
import { createFakeFileCommands } from "./testing/fakeFileCommands";

afterEach(cleanup);

const PATH = "/scripts/Pilot.fountain";
const TEXT = "Title: Pilot\n\nINT. HOUSE - DAY\n";

/** The page root over a last script that is linked to a draft of the connected account. */
function start(prepare: (service: FakeService, draftId: string) => void = () => undefined, fileText = TEXT) {
  const files = createFakeFileCommands();
  files.native.putFile(PATH, fileText);
  files.native.lastScript = PATH;
  const service = new FakeService("Desk");
  const draft = service.addDraft("Pilot", TEXT);
  service.links.set(PATH, linkFor(draft, TEXT, ANNA.userId));
  prepare(service, draft.id);
  const account = fakeAccountClient([], { status: vi.fn(async () => ANNA) });
  render(<App fileCommands={files.commands} updateClient={browserUpdateClient} accountClient={account} syncClient={service} />);
  return { files, service, draftId: draft.id };
}

// The page answers through real timers and promises: on a loaded machine that can take seconds, so every
// wait for the page allows far more than it needs.
const PAGE = { timeout: 30_000 };

const badge = () => document.querySelector(".writer-title-bar__versions")?.textContent ?? null;

function fileMenuRows(): string[] {
  const bar = screen.getByRole("menubar", { name: "Writer menu" });
  fireEvent.click(within(bar).getByRole("menuitem", { name: "File" }));
  const rows = within(screen.getByRole("menu", { name: "File" }))
    .getAllByRole("menuitem")
    .map((row) => row.getAttribute("aria-label") ?? row.textContent ?? "");
  fireEvent.click(within(bar).getByRole("menuitem", { name: "File" }));
  return rows;
}

describe("draft sync in the page root", { timeout: 90_000 }, () => {
  it("a reopened linked script syncs at start; the title bar and the File menu show it", async () => {
    start();
    await waitFor(() => expect(badge()).toBe("Synced"), PAGE);
    const rows = fileMenuRows();
    expect(rows.slice(-3)).toEqual(["Open from QuillFrame…", "Sync now", "Stop syncing this file"]);
    expect(rows.at(-4)).toBe("Connected as anna@example.com…");
  });

  it("a reopened script that changed in both places opens the conflict dialog directly", async () => {
    start((service, id) => void service.editRemotely(id, TEXT + "THEIRS\n"), TEXT + "MINE\n");
    const dialog = await screen.findByRole("dialog", { name: "This script changed in two places" }, PAGE);
    expect(within(dialog).getByText("Keep this computer's")).toBeTruthy();
    expect(badge()).toBe("Conflict");
    expect(screen.queryByRole("dialog", { name: "This script couldn't sync with QuillFrame" })).toBeNull();
  });

  it("while another computer edits the draft the editor is read-only and the badge offers to take over", async () => {
    start((service, id) => service.lockHolder.set(id, "Laptop"));
    await waitFor(() => expect(badge()).toBe("Being edited on Laptop"), PAGE);
    expect(document.querySelector(".cm-content")?.getAttribute("contenteditable")).toBe("false");
    fireEvent.click(document.querySelector(".writer-title-bar__versions")!);
    await waitFor(() => expect(badge()).toBe("Synced"), PAGE);
    expect(document.querySelector(".cm-content")?.getAttribute("contenteditable")).toBe("true");
  });
});
