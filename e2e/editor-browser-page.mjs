// Serves the built development pages of the editor from 127.0.0.1 and opens them in Debian's Chromium or
// in WebKit's MiniBrowser (WebKitGTK, the desktop program's engine). Used by the browser tests and the
// editor benchmarks.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launchChromium, serveFolder } from "./lib/browser.mjs";
import { freePort, stopProcess, waitFor } from "./lib/launcher.mjs";
import { isAlive, sessionWrapper, spawnInSession } from "./lib/session.mjs";
import { WebDriver } from "./lib/webdriver.mjs";

export const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

export const DEV_PAGE_DIR = resolve(new URL("../build/dev-editor", import.meta.url).pathname);

/**
 * Serves the built development pages (of `dir`, by default the current build), with `headers` on every
 * file; answers {url, base, close}.
 */
export async function serveDevPage(dir = DEV_PAGE_DIR, headers = {}) {
  const served = await serveFolder(dir, { headers });
  return { url: `${served.url}/dev/editor.html`, base: served.url, close: served.close };
}

/**
 * Starts WebKitWebDriver on `display` and, through it, MiniBrowser at `url`; answers {driver, close}.
 */
export async function openMiniBrowser(display, url) {
  if (!existsSync(MINIBROWSER)) throw new Error(`${MINIBROWSER} is missing`);
  const port = await freePort();
  // The driver and MiniBrowser each run under a session bus of their own, which ends with them.
  const runs = mkdtempSync(join(tmpdir(), "qf-minibrowser-"));
  const driverProcess = spawnInSession(runs, "WebKitWebDriver", [`--port=${port}`, "--host=local"], {
    stdio: "ignore",
    env: { ...process.env, DISPLAY: display },
  });
  const browser = sessionWrapper(runs, { binary: MINIBROWSER });
  const base = `http://127.0.0.1:${port}`;
  let driver;
  const end = async () => {
    await stopProcess(driverProcess);
    const pid = browser.pid();
    if (pid && isAlive(pid)) process.kill(pid, "SIGTERM");
    await waitFor(() => !pid || !isAlive(pid), { timeoutMs: 5000, what: "MiniBrowser to end" }).catch(() => undefined);
    rmSync(runs, { recursive: true, force: true });
  };
  try {
    await waitFor(() => WebDriver.request(base, "GET", "/status").then(() => true, () => false), {
      timeoutMs: 10000,
      what: "WebKitWebDriver",
    });
    driver = await WebDriver.newSession(base, { browserName: "MiniBrowser", binary: browser.path, args: ["--automation"] });
    await driver.navigate(url);
  } catch (error) {
    if (driver) await driver.deleteSession().catch(() => undefined);
    await end();
    throw error;
  }
  return {
    driver,
    async close() {
      await driver.deleteSession().catch(() => undefined);
      await end();
    },
  };
}

/** Opens the editor page; answers {page, close}. `query` is added to the page address. */
export async function openEditorPage({ query = "", viewport = { width: 1280, height: 860 }, extraArgs = [], headers = {} } = {}) {
  const served = await serveDevPage(DEV_PAGE_DIR, headers);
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
