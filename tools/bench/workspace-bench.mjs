// Workspace benchmark in the real program (the test build under Xvfb, WebKitGTK, through WebKitWebDriver),
// on the generated 120-page script opened through File › Open… (the open dialog scripted):
//  - keystroke with the whole workspace showing (menu bar, toolbar with the sprint panel, scene list and
//    status bar live) beside the bare CodeMirror editor in MiniBrowser holding the same text: synchronous
//    work and keystroke to next frame, median and p95, with the ratios (goals: sync within 1.5x, next
//    frame within 1.15x of the bare editor);
//  - switching Write to Read and back: from the click on the mode button to the next frame after it, the
//    first entry into Read (the 120 pages laid out) apart from the later ones (goal: under 100 ms);
//  - opening the script: from the click on File › Open… to the next frame after the editor shows the
//    script styled (goal: under 300 ms).
// Figures only; nothing is asserted. Usage: node tools/bench/workspace-bench.mjs [--runs N] [--keys N]
// [--keystroke-only] [--earlier PATH]. --keystroke-only measures the keystroke beside the bare editor alone,
// without the mode switches; --earlier types into another build of the program too, in every run beside
// the others (a before and after under the same load). Every other run types in the reverse order, and the
// keystroke's ratios are printed per run as well: on a shared machine they move from run to run. The bare
// editor paints the way the program chose to (the painting switch its web process was started with).
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { DEV_PAGE_DIR, openMiniBrowser, serveDevPage } from "../../e2e/editor-browser-page.mjs";
import { launchApp, startDisplay, waitFor } from "../../e2e/lib/launcher.mjs";
import { generateLongScript } from "./editor-script.mjs";
import { descendantsNamed } from "./idle-activity.mjs";
import { paintingLabel, paintingModeOf } from "./painting-mode.mjs";
import { median, printComparison, stats, typeThroughWebDriver } from "./keystroke-probe.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const runs = Number(option("--runs", 3));
const keys = Number(option("--keys", 240));
const keystrokeOnly = args.includes("--keystroke-only");
const earlier = args.includes("--earlier") ? option("--earlier") : null;
const SWITCHES = keystrokeOnly ? 0 : 10;

// The bare editor's page comes from the development pages' build; run alone, the bench makes it.
if (!existsSync(join(DEV_PAGE_DIR, "dev", "bare-editor.html"))) {
  execFileSync("npx", ["vite", "build", "--logLevel", "error", "-c", "vite.dev-editor.config.ts"], {
    cwd: new URL("../..", import.meta.url).pathname,
    stdio: ["ignore", "ignore", "inherit"],
  });
}

const work = mkdtempSync(join(tmpdir(), "qf-workspace-bench-"));
const script = generateLongScript(205);
const scriptPath = join(work, "The Long Night.fountain");
writeFileSync(scriptPath, script);

// Runs in the page: "open" clicks File › Open… and answers the ms from the click to the next frame after
// the editor holds the whole script (`arg` characters) with its lines styled; "switch" goes Write → Read →
// Write `arg` times and answers each switch's ms from the click to the next frame.
async function inPage(step, arg) {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const frame = () =>
    new Promise((done) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(performance.now());
        channel.port2.postMessage(null);
      }),
    );
  if (step === "open") {
    const bar = document.querySelector('[role="menubar"]');
    const start = performance.now();
    [...bar.querySelectorAll('[aria-haspopup="menu"]')].find((b) => b.textContent === "File").click();
    [...bar.querySelectorAll("[data-menu-row]")].find((r) => r.querySelector(".writer-menu__label")?.textContent === "Open…").click();
    for (;;) {
      const end = await frame();
      const view = document.querySelector(".cm-content")?.cmTile?.root?.view;
      if (view && view.state.doc.length === arg && document.querySelector(".cm-content .cm-scene-heading")) return end - start;
      if (end - start > 30000) {
        const shown = `${view?.state.doc.length} of ${arg} characters, title ${document.querySelector(".writer-title-bar h1")?.textContent}`;
        throw new Error(`the script never showed (${shown}, notice ${document.querySelector(".qf-notice p")?.textContent ?? "none"})`);
      }
    }
  }
  // The next frame after the click, and when the page settled: the first frame that follows the one
  // before it within 40 ms (work left over from the switch delays the frames after the first).
  const press = async (label) => {
    const button = [...document.querySelectorAll(".writer-toolbar__mode")].find((b) => b.textContent === label);
    const start = performance.now();
    button.click();
    const first = await frame();
    let last = first;
    for (;;) {
      const next = await frame();
      if (next - last < 40 || next - start > 10000) return [first - start, last - start];
      last = next;
    }
  };
  const toRead = [];
  const toWrite = [];
  for (let i = 0; i < arg; i++) {
    await sleep(300);
    toRead.push(await press("Read"));
    if (!document.querySelector(".writer-read__sheet")) throw new Error("no pages in Read mode");
    await sleep(300);
    toWrite.push(await press("Write"));
  }
  return { toRead, toWrite };
}

const asyncCall = (fn) => `const done = arguments[arguments.length - 1];
(${fn})(...Array.prototype.slice.call(arguments, 0, -1)).then(done, (error) => done({ error: String(error) + " " + (error && error.stack) }));`;

// A run whose script does not show (the shared machine stalls now and then) is tried once more.
async function withOpenedScript(display, body, program = process.env.QF_BENCH_PROGRAM || undefined) {
  try {
    return await openedOnce(display, body, program);
  } catch (error) {
    console.log(`run failed, tried again: ${error.message}`);
    return openedOnce(display, body, program);
  }
}

async function openedOnce(display, body, program) {
  // Autosave writes the keys typed in a run into the file: each run opens the script as generated.
  writeFileSync(scriptPath, script);
  const answers = join(work, `answers-${Date.now()}.jsonl`);
  writeFileSync(answers, JSON.stringify({ answer: scriptPath, expect: "open" }) + "\n");
  // QF_BENCH_PROGRAM: another build of the program to measure (an earlier one, for a before and after).
  const app = await launchApp({ display, env: { QF_TEST_DIALOGS: answers }, program });
  try {
    await app.driver.command("POST", "/window/rect", { width: 1280, height: 860 }).catch(() => {});
    await waitFor(() => app.driver.execute(`return document.querySelector('[role="menubar"]') !== null && document.querySelector(".cm-content") !== null`), {
      timeoutMs: 15000,
      what: "the workspace",
    });
    const [web] = descendantsNamed(app.pid, "WebKitWebProces");
    if (web && (earlier === null || program !== earlier)) painting = paintingModeOf(web);
    await app.driver.setTimeouts({ script: 600000 });
    await new Promise((r) => setTimeout(r, 1000));
    const opened = await app.driver.executeAsync(asyncCall(inPage), ["open", script.length]);
    if (opened?.error) throw new Error(opened.error);
    return await body(app, opened);
  } finally {
    await app.close();
  }
}

// The program's painting switch (undefined: the engine's default), which MiniBrowser is started with.
let painting;

const served = await serveDevPage();
const { display, stop } = await startDisplay();
const ms = (v) => `${v.toFixed(1)} ms`;
try {
  console.log(`${runs} runs, a fresh program each; ${keys} keys per keystroke run; load average ${loadavg()[0].toFixed(1)}`);
  const opens = [];
  const firstRead = [];
  const laterRead = [];
  const firstWrite = [];
  const backToWrite = [];
  const workspaceRuns = [];
  const earlierRuns = [];
  const bareRuns = [];
  for (let run = 0; run < runs; run++) {
    const ours = () =>
      withOpenedScript(display, async (app, opened) => {
        opens.push(opened);
        // Let the scene list and the parse catch up with the opened script.
        await new Promise((r) => setTimeout(r, 2500));
        if (SWITCHES > 0) {
          const switched = await app.driver.executeAsync(asyncCall(inPage), ["switch", SWITCHES]);
          if (switched?.error) throw new Error(switched.error);
          firstRead.push(switched.toRead[0]);
          laterRead.push(...switched.toRead.slice(1));
          firstWrite.push(switched.toWrite[0]);
          backToWrite.push(...switched.toWrite.slice(1));
        }
        const shown = await app.driver.execute(
          `return { scenes: document.querySelectorAll(".writer-scene-list li").length, status: document.querySelector('[data-testid="writer-status-bar"]') !== null }`,
        );
        if (shown.scenes === 0 || !shown.status) throw new Error(`the workspace is not all showing: ${JSON.stringify(shown)}`);
        workspaceRuns.push(await typeThroughWebDriver(app.driver, script, "workspace", keys));
      });
    const bareEditor = async () => {
      if (painting === undefined) delete process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING;
      else process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING = painting;
      const bare = await openMiniBrowser(display, `${served.base}/dev/bare-editor.html`);
      try {
        bareRuns.push(await typeThroughWebDriver(bare.driver, script, "bare page", keys));
      } finally {
        await bare.close();
      }
    };
    const earlierBuild = () =>
      withOpenedScript(
        display,
        async (app) => {
          await new Promise((r) => setTimeout(r, 2500));
          earlierRuns.push(await typeThroughWebDriver(app.driver, script, "earlier build", keys));
        },
        earlier,
      );
    // Every other run goes the other way round, so that neither build always types first.
    const order = [ours, bareEditor, ...(earlier ? [earlierBuild] : [])];
    for (const step of run % 2 === 0 ? order : order.reverse()) await step();
  }
  if (earlier) console.log(`earlier build ${earlier}`);
  // The same build's ratio moves from run to run on a shared machine: each run's, to judge the spread.
  const perRun = (key, pick) =>
    workspaceRuns
      .map((run, i) => {
        const theirs = (runs) => pick(stats(runs[i][key]));
        const earlierRatio = earlier ? ` (earlier ${(theirs(earlierRuns) / theirs(bareRuns)).toFixed(2)}x)` : "";
        return `${(theirs(workspaceRuns) / theirs(bareRuns)).toFixed(2)}x${earlierRatio}`;
      })
      .join(", ");
  printComparison(
    `\nkeystroke, 120 pages (${workspaceRuns[0].lines} lines, clock tick ${workspaceRuns[0].tick.toFixed(3)} ms): the whole workspace beside the bare editor in MiniBrowser, both painting: ${paintingLabel(painting)}`,
    workspaceRuns,
    bareRuns,
    earlierRuns,
    { sync: "within 1.5x", frame: "p95 at most 1.15x" },
  );
  console.log(`  keystroke to next frame per run, to the bare editor: p95 ${perRun("frame", (s) => s.p95)}; mean ${perRun("frame", (s) => s.mean)}`);
  const line = (name, pairs) => {
    const next = stats(pairs.map(([first]) => first));
    const settled = stats(pairs.map(([, done]) => done));
    console.log(
      `  ${name.padEnd(28)} next frame median ${ms(next.p50)}  p95 ${ms(next.p95)};  settled median ${ms(settled.p50)}  p95 ${ms(settled.p95)}  (${pairs.length} switches)`,
    );
  };
  if (!keystrokeOnly) {
    console.log("\nmode switch, click to next frame, and to the first frame no later than 40 ms after the one before (goal: under 100 ms)");
    line("Write → Read, first entry", firstRead);
    line("Write → Read, later", laterRead);
    const ratio = (pick) => (stats(firstRead.map(pick)).p50 / stats(laterRead.map(pick)).p50).toFixed(2);
    console.log(`  ${"first entry / later ones".padEnd(28)} next frame ${ratio(([first]) => first)}x;  settled ${ratio(([, done]) => done)}x  (the floor: a later entry)`);
    line("Read → Write, first return", firstWrite);
    line("Read → Write, later", backToWrite);
  }
  console.log("\nopening the 120-page script: File › Open… to the next frame with the script styled (goal: under 300 ms)");
  console.log(`  median ${ms(median(opens))}  runs ${opens.map(ms).join(", ")}`);
  console.log(`\nload average at the end ${loadavg()[0].toFixed(1)}`);
} finally {
  await stop();
  await served.close();
  rmSync(work, { recursive: true, force: true });
}
