// Serves the built development page of the editor from 127.0.0.1 and opens it in Debian's Chromium.
// Used by the browser tests and the editor benchmark.
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { chromium } from "playwright-core";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".ttf": "font/ttf",
  ".txt": "text/plain; charset=utf-8",
  ".wasm": "application/wasm",
};

export const DEV_PAGE_DIR = resolve(new URL("../build/dev-editor", import.meta.url).pathname);

function serve(root) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const file = normalize(join(root, path));
    if (!file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if (!statSync(file).isFile()) throw new Error("not a file");
      res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

/** Serves the built development page; answers {url, close}. */
export async function serveDevPage() {
  const server = await serve(DEV_PAGE_DIR);
  return {
    url: `http://127.0.0.1:${server.address().port}/dev/editor.html`,
    close: () => new Promise((done) => server.close(done)),
  };
}

/** Opens the editor page; answers {page, close}. `query` is added to the page address. */
export async function openEditorPage({ query = "", viewport = { width: 1280, height: 860 }, extraArgs = [] } = {}) {
  const served = await serveDevPage();
  const profile = mkdtempSync(join(tmpdir(), "qf-editor-chromium-"));
  // A fresh profile per run: nothing carries over between runs.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...extraArgs,
    ],
  });
  const close = async () => {
    await context.close().catch(() => {});
    await served.close();
    rmSync(profile, { recursive: true, force: true });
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
