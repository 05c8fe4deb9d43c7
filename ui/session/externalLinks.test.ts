import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { routeExternalLinks, type LinkOpener } from "./externalLinks";
import { SITE_BASE_URL } from "../config/siteBaseUrl";

let root: HTMLElement;
let opened: string[];
let desktop: boolean;
let failOpen: boolean;

const opener: LinkOpener = {
  isDesktop: () => desktop,
  openUrl: async (url) => {
    opened.push(url);
    if (failOpen) throw new Error("Not allowed to open url");
  },
};

beforeEach(() => {
  root = document.createElement("div");
  document.body.append(root);
  routeExternalLinks(root, opener);
  opened = [];
  desktop = true;
  failOpen = false;
});

afterEach(() => {
  root.remove();
  vi.restoreAllMocks();
});

/** Clicks a link with this href; answers whether the click's default action was stopped. */
function click(href: string | null, init: MouseEventInit = {}): boolean {
  const link = document.createElement("a");
  if (href !== null) link.setAttribute("href", href);
  const inner = document.createElement("span");
  inner.textContent = "link";
  link.append(inner);
  root.append(link);
  const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
  inner.dispatchEvent(event);
  return event.defaultPrevented;
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("outside links", () => {
  it.each([
    ["a page of the site", "/help", `${SITE_BASE_URL}/help`],
    ["an absolute https address", "https://fountain.io/syntax/", "https://fountain.io/syntax/"],
    ["a mailto address", "mailto:help@quillframe.example", "mailto:help@quillframe.example"],
  ])("%s is stopped and handed to the opener", async (_name, href, expected) => {
    expect(click(href)).toBe(true);
    await flush();
    expect(opened).toEqual([expected]);
  });

  it.each([
    ["an in-page anchor", "#notes", {}],
    ["an empty href", "", {}],
    ["a link without href", null, {}],
    ["the middle button", "/help", { button: 1 }],
    ["another scheme", "javascript:void(0)", {}],
  ])("%s is left alone", async (_name, href, init) => {
    expect(click(href, init)).toBe(false);
    await flush();
    expect(opened).toEqual([]);
  });

  it("a click already handled by the page is left alone", async () => {
    const link = document.createElement("a");
    link.href = "/help";
    root.append(link);
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    event.preventDefault();
    link.dispatchEvent(event);
    await flush();
    expect(opened).toEqual([]);
  });

  it("a refused address stays stopped and warns", async () => {
    failOpen = true;
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(click("mailto:someone@example.com")).toBe(true);
    await flush();
    expect(warn).toHaveBeenCalledWith("desktop: could not open link", expect.any(Error));
  });

  it("outside the desktop shell the address opens in a new window without opener", async () => {
    desktop = false;
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    expect(click("/pricing")).toBe(true);
    expect(open).toHaveBeenCalledWith(`${SITE_BASE_URL}/pricing`, "_blank", "noopener");
    expect(opened).toEqual([]);
  });

  it("by default, outside the desktop shell, links open through a new window", () => {
    const other = document.createElement("div");
    document.body.append(other);
    routeExternalLinks(other);
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    const link = document.createElement("a");
    link.setAttribute("href", "/signup?from=desktop");
    other.append(link);
    link.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    expect(open).toHaveBeenCalledWith(`${SITE_BASE_URL}/signup?from=desktop`, "_blank", "noopener");
    other.remove();
  });

  it("routes before the page's own handlers see the click", () => {
    const seen: boolean[] = [];
    root.addEventListener("click", (event) => seen.push(event.defaultPrevented));
    click("/help");
    expect(seen).toEqual([true]);
  });
});
