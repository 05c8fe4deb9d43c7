import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EMPTY_PRESENCE } from "./editingPresence";
import { LinkDraftDialog } from "./LinkDraftDialog";
import { OpenFromWebDialog } from "./OpenFromWebDialog";
import { SyncConflictDialog } from "./SyncConflictDialog";
import { SyncDetailsDialog } from "./SyncDetailsDialog";
import { ScriptGoneDialog, SyncProblemDialog } from "./SyncLaunchDialogs";
import type { SyncSnapshot, SyncStatus } from "./syncEngine";
import type { Draft, DraftSummary } from "./syncTypes";

afterEach(cleanup);

const summary = (id: string, title: string, updatedAt: string): DraftSummary => ({ id, title, status: "draft", createdAt: updatedAt, updatedAt });
const flush = () => act(async () => { await new Promise((resolve) => setTimeout(resolve, 0)); });

function snap(status: SyncStatus, extra: Partial<SyncSnapshot> = {}): SyncSnapshot {
  return {
    status,
    link: { draftId: "d", draftTitle: "Pilot", userId: "u", baseUpdatedAt: "t", syncedHash: "h", linkedAt: "t" },
    foreign: false, missing: false, working: false, notice: null, syncedAt: null, pulledAt: null, ...EMPTY_PRESENCE, failure: null, checking: false,
    ...extra,
  };
}

describe("OpenFromWebDialog", () => {
  it("lists drafts newest first, opens a paired file, and saves another copy of it on request", async () => {
    const drafts = [summary("a", "Old", "2026-01-01T00:00:00Z"), summary("b", "<b>New</b>", "2026-06-01T00:00:00Z"), summary("c", "Gone", "bad")];
    const openDraft = vi.fn(async () => ({ state: "opened" as const, path: "/x" }));
    const openFile = vi.fn(async () => ({ state: "opened" as const }));
    const onClose = vi.fn();
    render(
      <OpenFromWebDialog
        open
        onClose={onClose}
        listDrafts={async () => drafts}
        openDraft={openDraft}
        openFile={openFile}
        pairedFiles={async () => ({
          a: [{ path: "/s/Old.fountain", name: "Old.fountain", exists: true }],
          c: [{ path: "/s/Gone.fountain", name: "Gone.fountain", exists: false }],
        })}
      />,
    );
    expect(screen.getByText("Loading your drafts…")).toBeTruthy();
    await flush();
    const buttons = [...document.querySelectorAll<HTMLButtonElement>("button[data-draft-id]")];
    expect(buttons.map((b) => b.dataset.draftId)).toEqual(["b", "a", "c"]);
    // A service title is text, never markup.
    expect(screen.getByText("<b>New</b>")).toBeTruthy();
    expect(screen.getByText("On this computer: Old.fountain")).toBeTruthy();
    expect(screen.getByText("The file is missing")).toBeTruthy();
    fireEvent.click(buttons[1]);
    await flush();
    expect(openFile).toHaveBeenCalledWith("/s/Old.fountain");
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText("Save another copy…"));
    await flush();
    expect(openDraft).toHaveBeenCalledWith("a");
    fireEvent.click(buttons[2]);
    await flush();
    expect(openDraft).toHaveBeenLastCalledWith("c");
  });

  it("shows a failure with its reference", async () => {
    render(
      <OpenFromWebDialog
        open
        onClose={() => undefined}
        listDrafts={async () => [summary("a", "A", "2026-01-01T00:00:00Z")]}
        openDraft={async () => ({ state: "failed", message: "Server down.", reference: "abcdef123456" })}
      />,
    );
    await flush();
    fireEvent.click(document.querySelector("button[data-draft-id]")!);
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("Server down.Reference abcdef12");
  });
});

describe("LinkDraftDialog", () => {
  it("puts the script on with a trimmed title and refuses a blank one; matching needs a chosen draft", async () => {
    const linkNew = vi.fn(async () => ({ ok: false as const, message: "Connect to QuillFrame first." }));
    const linkExisting = vi.fn(async () => ({ ok: true as const, conflict: true }));
    render(
      <LinkDraftDialog
        open
        onClose={() => undefined}
        fileName="Pilot.fountain"
        suggestedTitle="  Pilot  "
        working={false}
        listDrafts={async () => [summary("a", "Existing", "2026-01-01T00:00:00Z")]}
        linkNew={linkNew}
        linkExisting={linkExisting}
      />,
    );
    await flush();
    const put = screen.getByText("Put on QuillFrame") as HTMLButtonElement;
    fireEvent.click(put);
    await flush();
    expect(linkNew).toHaveBeenCalledWith("Pilot");
    expect(screen.getByRole("alert").textContent).toBe("Connect to QuillFrame first.");
    fireEvent.change(screen.getByLabelText(/Draft title/), { target: { value: "   " } });
    expect(put.disabled).toBe(true);
    fireEvent.click(screen.getByLabelText(/Match it to a draft already there/));
    const match = screen.getByText("Match") as HTMLButtonElement;
    expect(match.disabled).toBe(true);
    fireEvent.click(document.querySelector("input[name=sync-link-draft]")!);
    fireEvent.click(match);
    await flush();
    expect(linkExisting).toHaveBeenCalledWith("a");
  });

  it("takes the title suggested when it opens, keeps what the writer typed, and starts afresh at the next opening", async () => {
    const linkNew = vi.fn(async () => ({ ok: true as const, conflict: false }));
    const dialog = (open: boolean, suggestedTitle: string) => (
      <LinkDraftDialog open={open} onClose={() => undefined} fileName="a.fountain" suggestedTitle={suggestedTitle} working={false}
        listDrafts={async () => []} linkNew={linkNew} linkExisting={async () => ({ ok: true as const, conflict: false })} />
    );
    const field = () => screen.getByLabelText(/Draft title/) as HTMLInputElement;
    const { rerender } = render(dialog(false, "Untitled"));
    rerender(dialog(true, "Night Shift"));
    expect(field().value).toBe("Night Shift");
    fireEvent.change(field(), { target: { value: "Day Shift" } });
    rerender(dialog(true, "Night Shift, Revised"));
    expect(field().value).toBe("Day Shift");
    rerender(dialog(false, "Night Shift, Revised"));
    rerender(dialog(true, "Night Shift, Revised"));
    expect(field().value).toBe("Night Shift, Revised");
    fireEvent.click(screen.getByText("Put on QuillFrame"));
    await flush();
    expect(linkNew).toHaveBeenCalledWith("Night Shift, Revised");
  });
});

describe("SyncConflictDialog and SyncDetailsDialog", () => {
  const theirs: Draft = { id: "d", title: "Newer", status: "draft", createdAt: "x", updatedAt: "not a time", fountainSource: "T" };

  it("names both sides and resolves with the chosen way", () => {
    const resolve = vi.fn();
    render(
      <SyncConflictDialog
        open
        onClose={() => undefined}
        snapshot={snap({ state: "conflict", draftTitle: "Pilot", theirs }, { notice: { id: 1, kind: "info", message: "The draft changed again on QuillFrame. Choose again." } })}
        fileName="Pilot.fountain"
        fileModifiedMs={null}
        resolve={resolve}
      />,
    );
    expect(screen.getByText("This script changed in two places")).toBeTruthy();
    expect(screen.getByText("Pilot.fountain, saved an unknown time")).toBeTruthy();
    expect(screen.getByText("\u201cNewer\u201d on QuillFrame, changed not a time")).toBeTruthy();
    expect(screen.getByRole("status").textContent).toBe("The draft changed again on QuillFrame. Choose again.");
    fireEvent.click(document.querySelector("button[data-choice=saveTheirsAsCopy]")!);
    expect(resolve).toHaveBeenCalledWith("saveTheirsAsCopy");
    cleanup();
    render(
      <SyncConflictDialog open onClose={() => undefined} snapshot={snap({ state: "conflict", draftTitle: "Pilot", theirs }, { link: { ...snap({ state: "unlinked" }).link!, syncedHash: "" } })} fileName="P" fileModifiedMs={0} resolve={resolve} />,
    );
    expect(screen.getByText("The draft and this script are different")).toBeTruthy();
  });

  it("offers only stopping for a deleted draft", () => {
    render(
      <SyncDetailsDialog open onClose={() => undefined} snapshot={snap({ state: "error", draftTitle: "Pilot", message: "Deleted.", reference: null }, { missing: true })} syncNow={() => undefined} stopSyncing={() => undefined} />,
    );
    expect(screen.queryByText("Try again")).toBeNull();
    expect(screen.getByText("Stop syncing this file")).toBeTruthy();
  });
});

describe("launch dialogs", () => {
  it("waits behind other dialogs and offers the action that fits the reason", () => {
    const connect = vi.fn();
    const onClose = vi.fn();
    const problem = { reason: "notConnected" as const, sentence: "This computer is no longer connected to your account.", path: "/p", revision: 1 };
    const props = { notice: problem, fileName: "P", onClose, tryAgain: vi.fn(), connect, stopSyncing: vi.fn() };
    const { rerender } = render(<SyncProblemDialog {...props} hold />);
    expect(screen.queryByText("This script couldn't sync with QuillFrame")).toBeNull();
    rerender(<SyncProblemDialog {...props} hold={false} />);
    fireEvent.click(screen.getByText("Connect…"));
    expect(onClose).toHaveBeenCalled();
    expect(connect).toHaveBeenCalled();
    rerender(<SyncProblemDialog {...props} notice={{ ...problem, reason: "updateRequired", sentence: "s" }} hold={false} />);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["×", "Keep writing"]);
  });

  it("tells a missing linked script from an unreachable one", () => {
    const gone = { path: "/p/Pilot.fountain", name: "Pilot.fountain", unreadable: null, unreachable: true, revision: 0 };
    render(<ScriptGoneDialog gone={gone} onClose={() => undefined} openFrom={() => undefined} startNew={() => undefined} hold={false} />);
    expect(screen.getByText("The script file can't be reached right now")).toBeTruthy();
    cleanup();
    render(<ScriptGoneDialog gone={{ ...gone, unreachable: false }} onClose={() => undefined} openFrom={() => undefined} startNew={() => undefined} hold={false} />);
    expect(screen.getByText("\u201cPilot.fountain\u201d is synced with a draft on QuillFrame, but the file has been moved or deleted.")).toBeTruthy();
  });
});
