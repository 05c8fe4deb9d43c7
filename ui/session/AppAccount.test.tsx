import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AccountStatus } from "../account/accountTypes";
import { ANNA, fakeAccountClient, type PollAnswer } from "../account/testing/fakeAccountClient";
import { ON_WEBSITE_LABEL } from "../config/siteHost";
import { browserUpdateClient } from "../updates/updateClient";
import { App } from "./App";
import { createFakeFileCommands } from "./testing/fakeFileCommands";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

function accountClient(status: AccountStatus | null, polls: PollAnswer[] = [{ state: "pending" }]) {
  return fakeAccountClient(polls, { status: vi.fn(async () => status) });
}

async function start(client: ReturnType<typeof accountClient>) {
  const files = createFakeFileCommands();
  render(<App fileCommands={files.commands} updateClient={browserUpdateClient} accountClient={client} />);
  await settle();
}

/** Opens the File menu and answers its rows' accessible names (label, or "label. reason"). */
function fileMenuRows(): string[] {
  const bar = screen.getByRole("menubar", { name: "Writer menu" });
  const file = within(bar).getByRole("menuitem", { name: "File" });
  if (file.getAttribute("aria-expanded") !== "true") fireEvent.click(file);
  return within(screen.getByRole("menu", { name: "File" }))
    .getAllByRole("menuitem")
    .map((row) => row.getAttribute("aria-label") ?? row.textContent ?? "");
}

/** The account entry: the File menu's row before the sync entries (two while the script is not linked). */
const accountRow = (rows: string[]) => rows.at(-3);

describe("the account in the page root", () => {
  it("signed out: the account entry invites to connect, and web features need a sign-in", async () => {
    await start(accountClient(null));
    const rows = fileMenuRows();
    expect(accountRow(rows)).toBe("Connect to QuillFrame…");
    expect(rows).toContain("Edit details…. Sign in required");
    expect(screen.getByRole("button", { name: "Edit draft details. Sign in required" })).toBeTruthy();
  });

  it("connected at start: the entry names the account and web features point at the web site", async () => {
    await start(accountClient(ANNA));
    const rows = fileMenuRows();
    expect(accountRow(rows)).toBe("Connected as anna@example.com…");
    expect(rows).toContain(`Edit details…. ${ON_WEBSITE_LABEL}`);
    expect(screen.getByRole("button", { name: `Edit draft details. ${ON_WEBSITE_LABEL}` })).toBeTruthy();
  });

  it("the entry opens the account dialog; an approved code connects and the menu follows", async () => {
    const client = accountClient(null, [{ state: "pending" }, { state: "connected", account: ANNA }]);
    await start(client);
    fileMenuRows();
    fireEvent.click(screen.getByRole("menuitem", { name: "Connect to QuillFrame…" }));
    // The dialog's module loads when it first opens.
    await act(() => vi.dynamicImportSettled());
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Connect to QuillFrame" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Connect in browser" }));
    await settle();
    expect(within(dialog).getByRole("group", { name: "Code B C D F - G H J K" })).toBeTruthy();
    await advance(10_000);
    expect(screen.getByRole("dialog", { name: "QuillFrame account" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(accountRow(fileMenuRows())).toBe("Connected as anna@example.com…");
  });
});
