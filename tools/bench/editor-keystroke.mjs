// Keystroke benchmark: the writer's editor beside a bare CodeMirror editor (state, view and line wrapping
// only) holding the same text, in the same engine and the same run, on a generated 120-page and 480-page
// script. Per keystroke (one character inserted at the cursor near the middle of the script):
//  - sync: the synchronous work, from the dispatch of the insert to its return;
//  - frame: keystroke to the next frame, the first animation frame plus the task after it.
// Engines:
//  - WebKitGTK under Xvfb: the real program (the test build, started through WebKitWebDriver by the
//    end-to-end launcher) against the bare development page in MiniBrowser (the same WebKitGTK);
//  - Chromium (second opinion): the editor's development page against the bare page.
// Goals (reported, not asserted): sync within 1.5x of bare at 120 pages and 2x at 480 pages; frame within
// 1.15x. The machine is shared, so each pair is measured several times and the medians are reported.
// Usage: node tools/bench/editor-keystroke.mjs [--runs N] [--keys N] [--program PATH] [--pages DIR]
//        [--earlier PATH --earlier-pages DIR] [--no-build] [--no-chromium]
// --earlier measures another build of the program (and --earlier-pages its development pages) in the
// same runs, for a before-and-after comparison.
import { execFileSync } from "node:child_process";
import { loadavg } from "node:os";
import { resolve } from "node:path";
import { DEV_PAGE_DIR, openMiniBrowser, serveDevPage } from "../../e2e/editor-browser-page.mjs";
import { launchChromium } from "../../e2e/lib/browser.mjs";
import { binary, launchApp, startDisplay, waitFor } from "../../e2e/lib/launcher.mjs";
import { generateLongScript } from "./editor-script.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const runs = Number(option("--runs", 3));
const keys = Number(option("--keys", 240));
const program = resolve(option("--program", binary));
const pagesDir = resolve(option("--pages", DEV_PAGE_DIR));
const earlier = args.includes("--earlier") ? resolve(option("--earlier")) : null;
const earlierPages = args.includes("--earlier-pages") ? resolve(option("--earlier-pages")) : null;
const root = new URL("../..", import.meta.url).pathname;
if (!args.includes("--no-build")) {
  execFileSync("npx", ["vite", "build", "--logLevel", "error", "-c", "vite.dev-editor.config.ts"], {
    cwd: root,
    stdio: ["ignore", "ignore", "inherit"],
  });
}

// About 120 and 480 pages of the generator's script (205 scenes make 120 pages).
const SIZES = [
  { label: "120 pages", scenes: 205 },
  { label: "480 pages", scenes: 820 },
];
const WARM_UP_KEYS = 20;

/**
 * Runs in the page: puts `text` into the page's CodeMirror view, places the cursor at the end of an action
 * line near the middle, and types `keys` characters (every 60th an Enter) `gapMs` apart. Even keys give
 * the synchronous work, odd keys the time to the next frame (so the timing of one does not disturb the
 * other). Answers {sync, frame} in ms, the warm-up keys left out.
 *
 * WebKitGTK's clock ticks in whole milliseconds, about the size of the work measured. There the dispatch
 * starts on a tick, and after it the page counts spins of the clock until the next tick: the spin rate,
 * calibrated first, turns the rest of the tick into a fraction.
 */
async function typeInPage(text, keys, gapMs, warmUp) {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const content = document.querySelector(".cm-content");
  const view = content?.cmTile?.root?.view;
  if (!view) throw new Error("no editor view on the page");
  view.focus();
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  const lines = text.split("\n");
  let line = lines.findIndex((l, i) => i > lines.length / 2 && l.startsWith("The "));
  if (line < 0) line = Math.floor(lines.length / 2);
  const at = view.state.doc.line(line + 1).to;
  view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
  await sleep(1500);
  for (let i = 0; i < 5; i++) await nextFrame();

  // Spins until the clock moves on from `from`: [the new reading, spins].
  const spin = (from) => {
    let spins = 0;
    let now;
    while ((now = performance.now()) === from) spins++;
    return [now, spins];
  };
  let tick = Infinity;
  for (let i = 0, t = spin(performance.now())[0]; i < 20; i++) {
    const [next] = spin(t);
    tick = Math.min(tick, next - t);
    t = next;
  }
  const coarse = tick >= 0.5;
  let rate = 0; // spins per ms
  for (let round = 0; coarse && round < 3; round++) {
    let t = spin(performance.now())[0];
    let spins = 0;
    for (let i = 0; i < 10; i++) {
      const [next, n] = spin(t);
      spins += n;
      t = next;
    }
    rate = Math.max(rate, spins / (10 * tick));
  }

  const words = " and then she looks at the clock again";
  const sync = [];
  const frame = [];
  for (let i = 0; i < keys; i++) {
    await sleep(gapMs);
    const insert = i > 0 && i % 60 === 0 ? "\n" : words[i % words.length];
    const head = view.state.selection.main.head;
    const type = () =>
      view.dispatch({
        changes: { from: head, insert },
        selection: { anchor: head + insert.length },
        scrollIntoView: true,
        userEvent: "input.type",
      });
    if (i % 2 === 0) {
      const start = coarse ? spin(performance.now())[0] : performance.now();
      type();
      const end = performance.now();
      const took = coarse ? end + tick - spin(end)[1] / rate - start : end - start;
      if (i >= warmUp) sync.push(Math.max(took, 0));
    } else {
      const start = performance.now();
      type();
      const painted = await new Promise((done) =>
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => done(performance.now());
          channel.port2.postMessage(null);
        }),
      );
      if (i >= warmUp) frame.push(painted - start);
    }
  }
  return { sync, frame, lines: lines.length, tick };
}

const IN_PAGE = `return (${typeInPage})(...arguments)`;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}
const median = (values) => percentile([...values].sort((a, b) => a - b), 50);
function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p95: percentile(sorted, 95), mean: values.reduce((a, b) => a + b, 0) / values.length };
}

function checked(result, what) {
  if (!result || result.error) throw new Error(`${what}: ${result?.error ?? "no result"}`);
  return result;
}

// Through WebDriver, in a window of the program's size; the asynchronous script's last argument is the
// callback.
async function typeThroughWebDriver(driver, text, what) {
  await driver.command("POST", "/window/rect", { width: 1280, height: 860 }).catch(() => {});
  await waitFor(() => driver.execute("return Boolean(document.querySelector('.cm-content'))"), {
    timeoutMs: 15000,
    intervalMs: 100,
    what: "the editor",
  });
  await driver.setTimeouts({ script: 600000 });
  const result = await driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     (${typeInPage})(arguments[0], arguments[1], arguments[2], arguments[3])
       .then(done, (error) => done({ error: String(error && error.stack || error) }));`,
    [text, keys, 50, WARM_UP_KEYS],
  );
  return checked(result, what);
}

// One measurement of the real program: a fresh start, the text typed into its editor.
async function measureProgram(display, text, build = program) {
  const app = await launchApp({ display, program: build });
  try {
    return await typeThroughWebDriver(app.driver, text, "program");
  } finally {
    await app.close();
  }
}

async function measureMiniBrowser(display, url, text) {
  const browser = await openMiniBrowser(display, url);
  try {
    return await typeThroughWebDriver(browser.driver, text, "bare page");
  } finally {
    await browser.close();
  }
}

async function measureChromium(url, text) {
  // Frames are drawn as soon as they are ready rather than on a display's refresh.
  const browser = await launchChromium({
    viewport: { width: 1280, height: 860 },
    extraArgs: ["--disable-gpu-vsync", "--disable-frame-rate-limit"],
  });
  try {
    const page = browser.context.pages()[0] ?? (await browser.context.newPage());
    await page.goto(url);
    await page.waitForSelector(".cm-content");
    return checked(await page.evaluate(([source, ...rest]) => new Function(source)(...rest), [IN_PAGE, text, keys, 50, WARM_UP_KEYS]), "chromium");
  } finally {
    await browser.close();
  }
}

const f = (v) => v.toFixed(2).padStart(6);
function line(name, perRun) {
  const s = perRun.map(stats);
  const p50 = median(s.map((x) => x.p50));
  const p95 = median(s.map((x) => x.p95));
  const mean = median(s.map((x) => x.mean));
  return { text: `${name.padEnd(8)} median ${f(p50)}  p95 ${f(p95)}  mean ${f(mean)} ms`, p50, p95, mean };
}

function printComparison(title, editorRuns, bareRuns, earlierRuns = []) {
  console.log(title);
  const ratio = (a, b) => (b > 0 ? `${(a / b).toFixed(2)}x` : "n/a");
  for (const key of ["sync", "frame"]) {
    const editor = line("editor", editorRuns.map((r) => r[key]));
    const bare = line("bare", bareRuns.map((r) => r[key]));
    console.log(`  ${key === "sync" ? "sync work per keystroke" : "keystroke to next frame"}`);
    console.log(`    ${editor.text}`);
    console.log(`    ${bare.text}`);
    console.log(`    ratio    median ${ratio(editor.p50, bare.p50)}  p95 ${ratio(editor.p95, bare.p95)}  mean ${ratio(editor.mean, bare.mean)}`);
    if (earlierRuns.length > 0) {
      const before = line("earlier", earlierRuns.map((r) => r[key]));
      console.log(`    ${before.text}`);
      console.log(`    ratio    median ${ratio(before.p50, bare.p50)}  p95 ${ratio(before.p95, bare.p95)}  mean ${ratio(before.mean, bare.mean)}  (earlier build to bare)`);
    }
  }
}

const served = await serveDevPage(pagesDir);
const earlierServed = earlierPages ? await serveDevPage(earlierPages) : null;
const { display, stop } = await startDisplay();
try {
  if (earlier) console.log(`earlier build ${earlier}${earlierPages ? `, development pages ${earlierPages}` : ""}`);
  console.log(`program ${program}; ${runs} runs of ${keys} keys (first ${WARM_UP_KEYS} left out), 50 ms apart; load average ${loadavg()[0].toFixed(1)}`);
  console.log("each run's even keys give the sync work, its odd keys the time to the next frame");
  console.log("figures: the median over the runs of each run's median, p95 and mean");
  for (const size of SIZES) {
    const text = generateLongScript(size.scenes);
    const editorRuns = [];
    const bareRuns = [];
    const earlierRuns = [];
    for (let run = 0; run < runs; run++) {
      editorRuns.push(await measureProgram(display, text));
      bareRuns.push(await measureMiniBrowser(display, `${served.base}/dev/bare-editor.html`, text));
      if (earlier) earlierRuns.push(await measureProgram(display, text, earlier));
    }
    printComparison(
      `\nWebKitGTK, ${size.label} (${editorRuns[0].lines} lines, clock tick ${editorRuns[0].tick.toFixed(3)} ms): the program beside the bare editor in MiniBrowser`,
      editorRuns,
      bareRuns,
      earlierRuns,
    );
  }
  if (!args.includes("--no-chromium")) {
    for (const size of SIZES) {
      const text = generateLongScript(size.scenes);
      const editorRuns = [];
      const bareRuns = [];
      const earlierRuns = [];
      for (let run = 0; run < runs; run++) {
        editorRuns.push(await measureChromium(served.url, text));
        bareRuns.push(await measureChromium(`${served.base}/dev/bare-editor.html`, text));
        if (earlierServed) earlierRuns.push(await measureChromium(earlierServed.url, text));
      }
      printComparison(`\nChromium, ${size.label}: the development page beside the bare editor`, editorRuns, bareRuns, earlierRuns);
    }
  }
  console.log(`\nload average at the end ${loadavg()[0].toFixed(1)}`);
} finally {
  await stop();
  await served.close();
  await earlierServed?.close();
}
