// Hostile files imported in the real program, each timed from the choice of the file to its notice,
// with the page's web process's resident memory (its peak above the start, and what it keeps once the
// notice shows). Shared by the formats suite (which checks the notices and hang guards) and the
// benchmark (which prints the figures beside their goals).
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { waitFor } from "./launcher.mjs";
import { resetPeakMemory, statusKiB } from "./program.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

const FDX_PARSE_FAILED = "Could not parse the final draft document.";
const TOO_LARGE =
  "That converts to a script too large to open again (over 16MB). Split it into parts, or remove what is not script text, and import again.";

/**
 * [file, the notice it must end in, {inflatedMiB: the size its memory is measured against when that is
 * not the file's own (the main part of a Word file)}], in the order they are imported; every one leaves
 * the script as it was.
 */
export const HOSTILE_IMPORTS = [
  ["entity bomb.fdx", FDX_PARSE_FAILED],
  ["entity text.fdx", FDX_PARSE_FAILED],
  ["long dialogue.fdx", TOO_LARGE],
  ["unclosed paragraphs.docx", "That Word document has no text in it.", { inflatedMiB: (1_600_000 * 29) / (1024 * 1024) }],
  // Its text alone converts into more than can be opened again: refused in a first reading of the
  // paragraphs that keeps none of them (laying it out whole took about 2 GB).
  ["near the limit.docx", TOO_LARGE],
  // The same in capitals, where no word tells text from a margin mark: refused in that first reading too,
  // from what no wrapping its indents allow can make a mark (it was held and laid out whole: 16x its size).
  ["capitals near the limit.docx", TOO_LARGE],
  ["empty pages.pdf", "This PDF has no selectable text, so it looks like a scan or an image. Scanned scripts cannot be imported yet."],
  ["many pages.pdf", "That PDF has more than 1,000 pages, far more than one script. Split it into parts and import them one at a time."],
];

/** Writes the hostile files into `folder`; answers their paths by name. */
export function makeHostileFiles(folder) {
  const out = execFileSync("npx", ["vite-node", "e2e/lib/hostile-files.ts", folder], { cwd: root, encoding: "utf8" });
  return JSON.parse(out.trim().split("\n").at(-1));
}

/** The page's web process: the program's child named WebKitWebProcess. */
export function webProcessOf(pid) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const [, comm, rest] = /^\d+ \((.*)\) (.*)$/.exec(readFileSync(`/proc/${entry}/stat`, "utf8").trim());
      if (comm.startsWith("WebKitWebProces") && Number(rest.split(" ")[1]) === pid) return Number(entry);
    } catch {
      // the process ended while we looked
    }
  }
  return null;
}

export async function chooseFile(app, path) {
  const value = await app.driver.command("POST", "/element", { using: "css selector", value: "input[data-testid=import-input]" });
  await app.driver.command("POST", `/element/${Object.values(value)[0]}/value`, { text: path });
}

export const pageState = (app) =>
  app.driver.execute(`
    const notice = document.querySelector(".qf-notice");
    return { title: document.querySelector(".writer-title-bar h1").textContent,
             notice: notice ? notice.querySelector("p").textContent : null, kind: notice ? notice.getAttribute("role") : null };`);

export const dismissNotice = (app) =>
  app.driver.execute(`document.querySelector(".qf-notice button[aria-label=Dismiss]")?.click(); return true;`);

/**
 * Imports one file and waits (up to `timeoutMs`) for a notice to show (or for `done` of the page's
 * state); answers the notice and the
 * figures: `ms`, the web process's resident memory at the start (`startKiB`), its peak above that
 * (`peakMiB`) and what it still holds above the
 * start (`keptMiB`) once that is under `keepMiB` (the engine gives memory back when it collects, which
 * may take some seconds), or after `settleMs`.
 */
export async function importMeasured(
  app,
  path,
  { timeoutMs = 180_000, settleMs = 30_000, keepMiB = 64, done = (state) => state.notice !== null } = {},
) {
  const web = webProcessOf(app.pid);
  if (!web) throw new Error("no web process found");
  await dismissNotice(app);
  const startKiB = statusKiB(web, "VmRSS");
  resetPeakMemory(web);
  const at = Date.now();
  await chooseFile(app, path);
  const state = await waitFor(async () => {
    const s = await pageState(app);
    return done(s) ? s : null;
  }, { timeoutMs, intervalMs: 50, what: `the notice of ${path}` });
  const ms = Date.now() - at;
  const peakKiB = statusKiB(web, "VmHWM");
  let keptKiB = statusKiB(web, "VmRSS");
  for (const end = Date.now() + settleMs; keptKiB - startKiB > keepMiB * 1024 && Date.now() < end; ) {
    await new Promise((r) => setTimeout(r, 500));
    keptKiB = statusKiB(web, "VmRSS");
  }
  const mib = (kib) => Math.round(kib / 1024);
  return {
    ...state, ms, startKiB, fileMiB: statSync(path).size / (1024 * 1024), peakMiB: mib(peakKiB - startKiB), keptMiB: mib(keptKiB - startKiB),
  };
}

/** The figures of one import; `measuredMiB` is the size the peak is compared with (the file's by default). */
export const describeFigures = (name, r, measuredMiB = r.fileMiB) =>
  `${name} (${r.fileMiB < 1 ? `${Math.round(r.fileMiB * 1024)} KiB` : `${r.fileMiB.toFixed(1)} MiB`}` +
  `${measuredMiB !== r.fileMiB ? `, ${measuredMiB.toFixed(1)} MiB inflated` : ""}): ${(r.ms / 1000).toFixed(1)} s, ` +
  `web process peak ${r.peakMiB} MiB above its start` +
  `${measuredMiB >= 1 ? ` (${(r.peakMiB / measuredMiB).toFixed(1)}x)` : ""}, ${r.keptMiB} MiB kept after`;
