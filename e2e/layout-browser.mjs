// Builds the stand-alone read-view page, serves it on 127.0.0.1 and opens it in Debian's Chromium through
// playwright-core. Shared by the read-view screenshots and the layout benchmark.
import { execFileSync } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium as launchBrowser, serveFolder } from "./lib/browser.mjs";

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const out = join(repo, "build", "read-view");

export function buildReadViewPage() {
  execFileSync("npx", ["vite", "build", "--config", "ui/dev/read-view.vite.config.ts"], { cwd: repo, stdio: "inherit" });
}

/** Serves the built page; resolves to {url, close}. */
export function serveReadViewPage() {
  return serveFolder(out);
}

/** Debian's Chromium sized for a page of the read view. */
export function launchChromium() {
  return launchBrowser({ viewport: { width: 1000, height: 1200 } });
}
