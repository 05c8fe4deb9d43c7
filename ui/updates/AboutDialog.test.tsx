import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SITE_BASE_URL } from "../config/siteBaseUrl";
import { AboutDialog } from "./AboutDialog";
import { browserUpdateClient, type UpdateClient } from "./updateClient";
import { UPDATE_HOST } from "../config/updateHost";

afterEach(cleanup);

function desktopClient(currentVersion: () => Promise<string>, canCheck = async () => true): UpdateClient {
  return { supported: true, canCheck, currentVersion, check: async () => null, relaunch: async () => undefined };
}

function show(client: UpdateClient, props: Partial<Parameters<typeof AboutDialog>[0]> = {}) {
  const onClose = vi.fn();
  const onCheckNow = vi.fn();
  const onAutoCheckChange = vi.fn();
  const view = render(
    <AboutDialog open client={client} autoCheck onClose={onClose} onCheckNow={onCheckNow} onAutoCheckChange={onAutoCheckChange} {...props} />,
  );
  return { ...view, onClose, onCheckNow, onAutoCheckChange };
}

const subtitle = () => document.querySelector('[role="dialog"] header p')?.textContent;

describe("AboutDialog", () => {
  it("shows its texts, the update settings and the product link", async () => {
    const { onClose, onCheckNow, onAutoCheckChange } = show(desktopClient(async () => "0.2.6"));
    expect(screen.getByRole("dialog").getAttribute("aria-labelledby")).toBe("desktop-about-title");
    expect(document.getElementById("desktop-about-title")?.textContent).toBe("QuillFrame Writer");
    expect(subtitle()).toBe("Version…");
    await act(async () => undefined);
    expect(subtitle()).toBe("Version 0.2.6");
    const body = screen.getByRole("dialog").textContent ?? "";
    for (const text of [
      "Write screenplays in Fountain, on this computer, with no account. A free QuillFrame account adds sync and sharing, and never takes anything away.",
      "Updates",
      `The app checks ${UPDATE_HOST} for a newer version once a day. The check sends the app version, your operating system and CPU type, and nothing else. Nothing is downloaded until you choose Restart to update.`,
      "Check for updates automatically",
    ])
      expect(body).toContain(text);
    const link = screen.getByRole("link");
    expect(link.getAttribute("href")).toBe(`${SITE_BASE_URL}/for/writer?utm_source=quillframe-writer`);
    expect(link.textContent).toBe(new URL(SITE_BASE_URL).hostname);
    expect(screen.getByRole("button", { name: "Close help" })).toBeTruthy();
    expect(body).not.toContain("This build cannot check for updates.");
    expect((screen.getByRole("checkbox") as HTMLInputElement).disabled).toBe(false);

    fireEvent.click(screen.getByRole("checkbox", { name: "Check for updates automatically" }));
    expect(onAutoCheckChange).toHaveBeenCalledWith(false);
    fireEvent.click(screen.getByRole("button", { name: "Check now" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onCheckNow).toHaveBeenCalledTimes(1);
    expect(onClose.mock.invocationCallOrder[0]).toBeLessThan(onCheckNow.mock.invocationCallOrder[0]);
  });

  it("a build that cannot check says so in place of the daily check, with the automatic check and Check now disabled", async () => {
    const { onCheckNow } = show(desktopClient(async () => "0.2.6", async () => false));
    await act(async () => undefined);
    const box = screen.getByRole("checkbox", { name: "Check for updates automatically" }) as HTMLInputElement;
    expect([box.checked, box.disabled]).toEqual([false, true]);
    const body = screen.getByRole("dialog").textContent ?? "";
    expect(body).toContain(`This build cannot check for updates. It never contacts ${UPDATE_HOST}.`);
    expect(body).not.toContain("once a day");
    expect(box.getAttribute("aria-describedby")).toBe("desktop-about-updates-unavailable");
    const checkNow = screen.getByRole("button", { name: "Check now" }) as HTMLButtonElement;
    expect(checkNow.disabled).toBe(true);
    fireEvent.click(checkNow);
    expect(onCheckNow).not.toHaveBeenCalled();
  });

  it("says Version unknown when the version cannot be read", async () => {
    show(desktopClient(async () => Promise.reject("no")));
    await act(async () => undefined);
    expect(subtitle()).toBe("Version unknown");
  });

  it("drops an answer that arrives after the dialog closed, and keeps a known version while asking again", async () => {
    let answer!: (v: string) => void;
    const client = desktopClient(() => new Promise<string>((r) => (answer = r)));
    const { rerender, onClose, onCheckNow, onAutoCheckChange } = show(client);
    const props = { client, autoCheck: true, onClose, onCheckNow, onAutoCheckChange };
    rerender(<AboutDialog open={false} {...props} />);
    await act(async () => answer("0.2.6"));
    rerender(<AboutDialog open {...props} />);
    expect(subtitle()).toBe("Version…");
    await act(async () => answer("0.2.7"));
    expect(subtitle()).toBe("Version 0.2.7");
    rerender(<AboutDialog open={false} {...props} />);
    rerender(<AboutDialog open {...props} />);
    expect(subtitle()).toBe("Version 0.2.7");
  });

  it("in the browser build says updates come with the installed app", async () => {
    show(browserUpdateClient);
    await act(async () => undefined);
    expect(subtitle()).toBe("Version 0.0.0-browser");
    expect(screen.getByRole("dialog").textContent).toContain("This is the browser build; updates come with the installed app.");
    expect(screen.queryByRole("checkbox")).toBeNull();
  });
});
