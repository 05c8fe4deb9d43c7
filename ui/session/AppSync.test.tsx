import { EditorView } from "@codemirror/view";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ANNA, fakeAccountClient } from "../account/testing/fakeAccountClient";
import { contentHash } from "../sync/contentHash";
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

// A draft saved by a web editor may hold line breaks the editor reads differently (a lone CR is a line
// break to the editor; U+2028 is not one, but is easily mistaken for one): the file keeps the draft's
// text byte for byte while the editor shows its own lines. Neither may look like a change of the
// writer's to the next sync: no push of an unchanged script, no conflict, the file as it was.
describe("draft sync with line breaks the editor reads its own way", () => {
  const ODD = "Title: Pilot\r\rINT. HOUSE - DAY\r\rMARA\rHello\u2028there.\r\nBOB\r\n(beat)\rYes.\n";

  function syncNow() {
    const bar = screen.getByRole("menubar", { name: "Writer menu" });
    fireEvent.click(within(bar).getByRole("menuitem", { name: "File" }));
    fireEvent.click(within(screen.getByRole("menu", { name: "File" })).getByRole("menuitem", { name: "Sync now" }));
  }

  it.each([
    ["a linked script that holds such a draft", "linked"],
    ["a draft with such lines pulled into the open script", "pulled"],
  ])("%s stays synced through later syncs and cursor moves", async (_what, how) => {
    const [oddHash, textHash] = await Promise.all([contentHash(ODD), contentHash(TEXT)]);
    const { service, files } = start((service, id) => {
      const base = service.links.get(PATH)!;
      if (how === "linked") {
        const draft = service.editRemotely(id, ODD);
        service.links.set(PATH, { ...linkFor(draft, ODD, ANNA.userId), syncedHash: oddHash });
      } else {
        service.links.set(PATH, { ...base, syncedHash: textHash });
        service.editRemotely(id, ODD);
      }
    }, how === "linked" ? ODD : TEXT);
    const settled = how === "linked" ? "Synced" : "Updated from QuillFrame";
    await waitFor(() => expect(badge()).toBe(settled));
    expect(files.native.disk.get(PATH)?.contents).toBe(ODD);
    // The writer moves around without typing (the editor reports each move with its text), then asks
    // for a sync twice.
    const view = EditorView.findFromDOM(document.querySelector(".cm-editor") as HTMLElement)!;
    expect(view.state.doc.toString()).not.toBe(ODD); // the editor's own lines
    for (const anchor of [3, 20, view.state.doc.length]) act(() => view.dispatch({ selection: { anchor } }));
    for (let i = 0; i < 2; i += 1) {
      const asked = service.count("getDraft");
      syncNow();
      await waitFor(() => expect(service.count("getDraft")).toBeGreaterThan(asked));
      await waitFor(() => expect(["Synced", "Updated from QuillFrame"]).toContain(badge()));
    }
    expect(service.count("push")).toBe(0);
    expect(files.native.disk.get(PATH)?.contents).toBe(ODD);
    expect(service.links.get(PATH)?.syncedHash).toBe(oddHash);
    expect(screen.queryByRole("dialog", { name: "This script changed in two places" })).toBeNull();
  });

  // The next start reads the file again: what the pull wrote must read back as the text the link agreed
  // on, whatever the file's own line-ending style was.
  it.each([
    ["lone CRs into a CRLF script", TEXT.replace(/\n/g, "\r\n"), ODD],
    ["a CRLF draft into an LF script", TEXT, ODD.replace(/\r\n|\r|\n/g, "\r\n")],
    ["an LF draft into a CRLF script", TEXT.replace(/\n/g, "\r\n"), "Title: Pilot\n\nINT. HOUSE - NIGHT\n"],
  ])("a pulled draft with %s is not pushed back at the next start", async (_what, fileText, theirs) => {
    const hashOf = async (text: string) => contentHash(text);
    const files = createFakeFileCommands();
    files.native.putFile(PATH, fileText);
    files.native.lastScript = PATH;
    const service = new FakeService("Desk");
    const draft = service.addDraft("Pilot", fileText.replace(/\r\n/g, "\n"));
    // The link was made from the editor's text of the file (a CRLF script reads with LF breaks).
    service.links.set(PATH, { ...linkFor(draft, "", ANNA.userId), syncedHash: await hashOf(fileText.replace(/\r\n/g, "\n")) });
    service.editRemotely(draft.id, theirs);
    const account = () => fakeAccountClient([], { status: vi.fn(async () => ANNA) });
    const first = render(<App fileCommands={files.commands} updateClient={browserUpdateClient} accountClient={account()} syncClient={service} />);
    await waitFor(() => expect(badge()).toBe("Updated from QuillFrame"));
    expect(service.count("push")).toBe(0);
    first.unmount();
    render(<App fileCommands={files.commands} updateClient={browserUpdateClient} accountClient={account()} syncClient={service} />);
    await waitFor(() => expect(["Synced", "Updated from QuillFrame"]).toContain(badge()));
    await new Promise((r) => setTimeout(r, 300));
    expect(service.count("push")).toBe(0);
    expect(screen.queryByRole("dialog", { name: "This script changed in two places" })).toBeNull();
  });
});
