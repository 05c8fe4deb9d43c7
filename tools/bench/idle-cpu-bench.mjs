// Idle CPU with the editor focused and nothing typed: the program's web process and the X server, over
// `--seconds` (20 by default), beside a bare CodeMirror editor focused in MiniBrowser (the same engine,
// painting the way the program chose). Cases: the empty script the program starts with; a three-page
// script opened through File › Open…, the first period after it opened and the one after that; the bare
// editor empty, and the same three pages put into it, the first period after and the one after that. With --activity it also prints what the page did in
// each period (frames requested, timers fired, changes to its document, animations running).
//
// Goal: the program at most the bare editor's figure, and under 1% of a core on an idle machine.
// Usage: node tools/bench/idle-cpu-bench.mjs [--seconds N] [--runs N] [--program PATH] [--activity]
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { DEV_PAGE_DIR, openMiniBrowser, serveDevPage } from "../../e2e/editor-browser-page.mjs";
import { launchApp, runOnDisplay, startDisplay, waitFor } from "../../e2e/lib/launcher.mjs";
import { generateLongScript } from "./editor-script.mjs";
import {
  cpuTicks,
  descendantsNamed,
  INSTALL_IDLE_COUNTERS,
  processesOnDisplay,
  READ_IDLE_COUNTERS,
  RESET_IDLE_COUNTERS,
} from "./idle-activity.mjs";
import { paintingModeOf, paintingLabel } from "./painting-mode.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const seconds = Number(option("--seconds", 20));
const runs = Number(option("--runs", 1));
const program = option("--program", undefined);
const showActivity = args.includes("--activity");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

if (!existsSync(join(DEV_PAGE_DIR, "dev", "bare-editor.html"))) {
  execFileSync("npx", ["vite", "build", "--logLevel", "error", "-c", "vite.dev-editor.config.ts"], {
    cwd: new URL("../..", import.meta.url).pathname,
    stdio: ["ignore", "ignore", "inherit"],
  });
}

const work = mkdtempSync(join(tmpdir(), "qf-idle-bench-"));
// About three pages: five scenes of the benchmark's script.
const threePages = generateLongScript(5);
const scriptPath = join(work, "Three Pages.fountain");
writeFileSync(scriptPath, threePages);

const EDITOR_VIEW = `document.querySelector(".cm-content")?.cmTile?.root?.view`;

// Puts the pointer in the window (without a window manager the X focus follows it) and the focus in the
// editor; answers once the page says both hold.
async function focusEditor(driver, display) {
  await runOnDisplay(display, "xdotool", ["mousemove", "640", "500"]);
  await waitFor(
    () => driver.execute(`const view = ${EDITOR_VIEW}; if (!view) return false; view.focus(); return document.hasFocus() && view.hasFocus;`),
    { timeoutMs: 10000, what: "the editor to have the focus" },
  );
}

// Processor time of `pids()` and of the X server over the period, in % of one core.
async function measure(driver, xServer, pids) {
  if (showActivity) await driver.execute(RESET_IDLE_COUNTERS);
  const web = pids();
  const before = web.map(cpuTicks);
  const xBefore = cpuTicks(xServer);
  const started = Date.now();
  await sleep(seconds * 1000);
  const elapsed = (Date.now() - started) / 1000;
  const webTicks = web.map(cpuTicks).reduce((sum, t, i) => sum + t - before[i], 0);
  const xTicks = cpuTicks(xServer) - xBefore;
  const activity = showActivity ? await driver.execute(READ_IDLE_COUNTERS) : null;
  return { web: webTicks / elapsed, x: xTicks / elapsed, activity };
}

async function openThroughMenu(driver, length) {
  await driver.execute(`
    const bar = document.querySelector('[role="menubar"]');
    [...bar.querySelectorAll('[aria-haspopup="menu"]')].find((b) => b.textContent === "File").click();
    [...bar.querySelectorAll("[data-menu-row]")].find((r) => r.querySelector(".writer-menu__label")?.textContent === "Open…").click();
    return true;`);
  await waitFor(() => driver.execute(`return ${EDITOR_VIEW}?.state.doc.length === arguments[0]`, [length]), {
    timeoutMs: 20000,
    what: "the script to open",
  });
}

const results = new Map();
const add = (name, figure) => results.set(name, [...(results.get(name) ?? []), figure]);

const served = await serveDevPage();
const x = await startDisplay();
const [xServer] = descendantsNamed(process.pid, "Xvfb");
let painting;
try {
  console.log(`${runs} run(s) of ${seconds} s per case; load average ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
  for (let run = 0; run < runs; run++) {
    const answers = join(work, `answers-${run}.jsonl`);
    writeFileSync(answers, JSON.stringify({ answer: scriptPath, expect: "open" }) + "\n");
    const app = await launchApp({ display: x.display, env: { QF_TEST_DIALOGS: answers }, program });
    try {
      await app.driver.command("POST", "/window/rect", { width: 1280, height: 860 }).catch(() => {});
      await waitFor(() => app.driver.execute(`return Boolean(document.querySelector('[role="menubar"]') && ${EDITOR_VIEW})`), {
        timeoutMs: 20000,
        what: "the workspace",
      });
      const web = () => descendantsNamed(app.pid, "WebKitWebProces");
      painting = paintingModeOf(web()[0]);
      if (showActivity) await app.driver.execute(INSTALL_IDLE_COUNTERS);
      // Past the start-up's own work (the spelling engine loads once the page is idle).
      await sleep(5000);
      await focusEditor(app.driver, x.display);
      add("program, empty script", await measure(app.driver, xServer, web));
      await openThroughMenu(app.driver, threePages.length);
      await focusEditor(app.driver, x.display);
      add("program, three pages, just opened", await measure(app.driver, xServer, web));
      add("program, three pages, after", await measure(app.driver, xServer, web));
    } finally {
      await app.close();
    }
    // The floor paints as the program chose to.
    if (painting === undefined) delete process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING;
    else process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING = painting;
    const bare = await openMiniBrowser(x.display, `${served.base}/dev/bare-editor.html`);
    try {
      await bare.driver.command("POST", "/window/rect", { width: 1280, height: 860 }).catch(() => {});
      await waitFor(() => bare.driver.execute(`return Boolean(${EDITOR_VIEW})`), { timeoutMs: 20000, what: "the bare editor" });
      const web = () => processesOnDisplay(x.display, "WebKitWebProces");
      if (showActivity) await bare.driver.execute(INSTALL_IDLE_COUNTERS);
      await sleep(2000);
      await focusEditor(bare.driver, x.display);
      add("bare editor, empty", await measure(bare.driver, xServer, web));
      await bare.driver.execute(`const view = ${EDITOR_VIEW}; view.dispatch({ changes: { from: 0, insert: arguments[0] } }); return true;`, [threePages]);
      await focusEditor(bare.driver, x.display);
      add("bare editor, three pages, just put in", await measure(bare.driver, xServer, web));
      add("bare editor, three pages, after", await measure(bare.driver, xServer, web));
    } finally {
      await bare.close();
    }
  }
} finally {
  await x.stop();
  await served.close();
  rmSync(work, { recursive: true, force: true });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const pct = (v) => `${v.toFixed(2)}%`.padStart(7);
console.log(`painting: ${paintingLabel(painting)}, for the program and the bare editor`);
console.log(`${"% of one core over the period (median of runs)".padEnd(40)} ${"web".padStart(7)} ${"X".padStart(7)} ${"both".padStart(7)}`);
for (const [name, figures] of results) {
  const web = median(figures.map((f) => f.web));
  const xs = median(figures.map((f) => f.x));
  console.log(`${name.padEnd(40)} ${pct(web)} ${pct(xs)} ${pct(web + xs)}`);
}
const figure = (name, key) => median(results.get(name).map((f) => (key === "both" ? f.web + f.x : f[key])));
console.log("the program against the bare editor (goal: at most the bare editor's, and under 1% of a core on an idle machine)");
for (const [ours, bare] of [["program, empty script", "bare editor, empty"], ["program, three pages, just opened", "bare editor, three pages, just put in"], ["program, three pages, after", "bare editor, three pages, after"]]) {
  const part = (key, label) => {
    const [a, b] = [figure(ours, key), figure(bare, key)];
    return `${label} ${pct(a)} against ${pct(b)} (${b > 0 ? `${(a / b).toFixed(2)}x` : "n/a"})`;
  };
  console.log(`  ${ours}: ${part("web", "web process")}; ${part("x", "X server")}; ${part("both", "both")}`);
}
if (showActivity) {
  for (const [name, figures] of results) {
    const a = figures.at(-1).activity;
    console.log(`\n${name}: ${a.frames} frames requested, ${a.timers} timers and ${a.intervals} intervals fired, ${a.mutations} changes; running: ${a.animations.join(", ") || "no animation"}`);
    for (const [what, count] of a.where) console.log(`  ${String(count).padStart(5)}  ${what}`);
  }
}
console.log(`load average at the end ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
