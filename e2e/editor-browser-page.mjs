// Serves the built development page of the editor from 127.0.0.1 and opens it in Debian's Chromium.
// Used by the browser tests and the editor benchmark.
import { resolve } from "node:path";
import { launchChromium, serveFolder } from "./lib/browser.mjs";

export const DEV_PAGE_DIR = resolve(new URL("../build/dev-editor", import.meta.url).pathname);

/** Serves the built development page; answers {url, close}. */
export async function serveDevPage() {
  const served = await serveFolder(DEV_PAGE_DIR);
  return { url: `${served.url}/dev/editor.html`, close: served.close };
}

/** Opens the editor page; answers {page, close}. `query` is added to the page address. */
export async function openEditorPage({ query = "", viewport = { width: 1280, height: 860 }, extraArgs = [] } = {}) {
  const served = await serveDevPage();
  const browser = await launchChromium({ viewport, extraArgs });
  const { context } = browser;
  const close = async () => {
    await browser.close();
    await served.close();
  };
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(served.url + query);
    await page.waitForSelector('[data-testid="writer-cm6-shell"] .cm-content');
    return { page, close };
  } catch (error) {
    await close();
    throw error;
  }
}
