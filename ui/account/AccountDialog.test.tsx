import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SITE_HOST } from "../config/siteHost";
import type { AccountClient } from "./accountClient";
import { browserAccountClient } from "./accountClient";
import { AccountDialog } from "./AccountDialog";
import type { AccountStatus, LinkCode } from "./accountTypes";
import { ANNA, fakeAccountClient, linkCode, type MockAccountClient } from "./testing/fakeAccountClient";
import { useAccount } from "./useAccount";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const CODE = linkCode();
const client = (overrides: Partial<MockAccountClient> = {}) => fakeAccountClient([{ state: "pending" }], overrides);

function Harness({ c, onClose }: { c: AccountClient; onClose: () => void }) {
  const account = useAccount(c);
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        reopen
      </button>
      <AccountDialog
        open={open}
        account={account}
        onClose={() => {
          setOpen(false);
          onClose();
        }}
      />
    </>
  );
}

const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const press = async (name: string) => {
  fireEvent.click(screen.getByRole("button", { name }));
  await flush();
};
const text = () => screen.getByRole("dialog").textContent ?? "";

async function show(c: AccountClient) {
  const onClose = vi.fn();
  render(<Harness c={c} onClose={onClose} />);
  await flush();
  return onClose;
}

describe("AccountDialog: connecting", () => {
  it("shows the invitation, then the code with the waiting text and the address to type", async () => {
    const c = client();
    await show(c);
    expect(screen.getByRole("heading").textContent).toBe("Connect to QuillFrame");
    expect(text()).toContain("Optional. Everything here works without an account.");
    expect(text()).toContain("Nothing is sent until you do.");
    await press("Connect in browser");
    expect(text()).toContain("Finish in your browser. Check the site shows the same code.");
    expect(screen.getByRole("group", { name: "Code B C D F - G H J K" }).textContent).toBe("BCDF-GHJK");
    expect(text()).toContain(`Waiting for you to connect on ${SITE_HOST}…`);
    expect(text()).toContain("On another computer or phone? Go to link.example/link and type the code.");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("\"Opening your browser…\" is disabled while the start runs", async () => {
    let answer!: (code: LinkCode) => void;
    await show(client({ connectStart: vi.fn(() => new Promise<LinkCode>((resolve) => (answer = resolve))) }));
    await press("Connect in browser");
    expect((screen.getByRole("button", { name: "Opening your browser…" }) as HTMLButtonElement).disabled).toBe(true);
    answer(CODE);
    await flush();
    expect(screen.getByRole("group", { name: /^Code/ })).toBeTruthy();
  });

  it.each([
    ["denied", "Connecting was cancelled on the website."],
    ["expired", "That code ran out before it was used."],
  ] as const)("%s: its text and a new code on request", async (state, sentence) => {
    const c = client({ connectPoll: vi.fn(async () => ({ state })) });
    await show(c);
    await press("Connect in browser");
    await advance(5_000);
    expect(text()).toContain(sentence);
    await press("Get a new code");
    expect(c.connectStart).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("group", { name: /^Code/ })).toBeTruthy();
  });

  it("a browser that did not open: the native sentence, and the page can be opened again", async () => {
    const c = client({ connectStart: vi.fn(async () => ({ ...CODE, opened: false })) });
    await show(c);
    await press("Connect in browser");
    expect(screen.getByRole("alert").textContent).toBe("Couldn't open your browser. Go to link.example/link and type the code.");
    await press("Open the page again");
    expect(c.openLink).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("copy link: \"Copied\" until the next start; a failed copy clears the mark", async () => {
    const writeText = vi.fn(async (_: string) => undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const c = client({ connectPoll: vi.fn(async () => ({ state: "expired" as const })) });
    await show(c);
    await press("Connect in browser");
    await press("Copy link");
    expect(writeText).toHaveBeenCalledWith(CODE.verificationUriComplete);
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
    writeText.mockRejectedValueOnce(new Error("denied"));
    await press("Copied");
    expect(screen.getByRole("button", { name: "Copy link" })).toBeTruthy();
    await press("Copy link");
    await advance(5_000);
    await press("Get a new code");
    expect(screen.getByRole("button", { name: "Copy link" })).toBeTruthy();
  });

  it("closing while waiting cancels the flow; Cancel keeps the dialog open", async () => {
    const c = client();
    const onClose = await show(c);
    await press("Connect in browser");
    await press("Cancel");
    expect(c.connectCancel).toHaveBeenCalledTimes(1);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Connect in browser" })).toBeTruthy();
    await press("Connect in browser");
    await press("Close");
    expect(c.connectCancel).toHaveBeenCalledTimes(2);
    expect(onClose).toHaveBeenCalledTimes(1);
    await advance(60_000);
    expect(c.connectPoll).not.toHaveBeenCalled();
  });

  it("service texts are shown as text, never as markup; reopening clears the error", async () => {
    const c = client({
      connectStart: vi.fn(async () => Promise.reject({ kind: "server", message: "<b>bold</b> <img src=x>", reference: null })),
    });
    await show(c);
    await press("Connect in browser");
    expect(screen.getByRole("alert").textContent).toBe("<b>bold</b> <img src=x>");
    expect(screen.getByRole("dialog").querySelector("b, img")).toBeNull();
    await press("Close");
    await press("reopen");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("outside the desktop program connecting says it needs the installed app", async () => {
    await show(browserAccountClient);
    await press("Connect in browser");
    expect(screen.getByRole("alert").textContent).toBe("Connecting needs the installed app.");
  });
});

describe("AccountDialog: connected", () => {
  it("names the account and disconnects, closing the dialog", async () => {
    const c = client({ status: vi.fn(async () => ANNA) });
    const onClose = await show(c);
    expect(screen.getByRole("heading").textContent).toBe("QuillFrame account");
    expect(text()).toContain("This computer is connected as anna@example.com.");
    expect(text()).toContain(`Settings › Connected computers on ${SITE_HOST}.`);
    await press("Disconnect");
    expect(c.signOut).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("an account without e-mail reads \"your account\"", async () => {
    await show(client({ status: vi.fn(async () => ({ userId: "u1", email: null })) }));
    expect(text()).toContain("QuillFrame accountConnected×This computer is connected as your account.");
  });

  it("a failed disconnect shows the error and keeps the dialog open", async () => {
    const c = client({
      status: vi.fn(async () => ANNA),
      signOut: vi.fn(async () => Promise.reject({ kind: "keychain", message: "locked" })),
    });
    const onClose = await show(c);
    await press("Disconnect");
    expect(screen.getByRole("alert").textContent).toBe("This computer's keychain would not store the connection: locked");
    expect(onClose).not.toHaveBeenCalled();
    expect(c.status).toHaveBeenCalledTimes(2);
  });
});
