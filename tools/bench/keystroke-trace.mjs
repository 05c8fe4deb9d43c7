// What runs between a keystroke and its frame in the real program (the test build under Xvfb, WebKitGTK,
// through WebKitWebDriver), on the generated 120-page script opened through File › Open… with the whole
// workspace showing, beside the bare CodeMirror editor in MiniBrowser in the same run. Keys are typed as
// the workspace bench types them (50 ms apart, every other key timed to its frame). Per timed key it
// records the key, the end of the editor's update, the frame callback and the task after the frame; and
// every page callback that ran (timers, frame callbacks, message channels, event listeners and workers'
// messages set up after the tool starts; the time is each callback's own). It prints the split of the
// keystroke's frame for both pages, the page callbacks by total time, and for the slowest keys the
// callbacks that ran from 30 ms before the key to its frame: a slow key with none spent its time waiting
// for the frame or in the browser's own rendering, not in the page's work.
// Callbacks the page set up before the tool started (React's scheduler's channel among them) are not
// timed. Figures only; nothing is asserted.
// Usage: node tools/bench/keystroke-trace.mjs [--program PATH] [--keys N] [--slow N]
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { DEV_PAGE_DIR, openMiniBrowser, serveDevPage } from "../../e2e/editor-browser-page.mjs";
import { startDisplay, waitFor } from "../../e2e/lib/launcher.mjs";
import { launchWithScriptOpened } from "./openedScript.mjs";
import { generateLongScript } from "./editor-script.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const program = option("--program", undefined);
const keys = Number(option("--keys", 300));
const slowShown = Number(option("--slow", 8));
const WARM_UP_KEYS = 20;

if (!existsSync(join(DEV_PAGE_DIR, "dev", "bare-editor.html"))) {
  execFileSync("npx", ["vite", "build", "--logLevel", "error", "-c", "vite.dev-editor.config.ts"], {
    cwd: new URL("../..", import.meta.url).pathname,
    stdio: ["ignore", "ignore", "inherit"],
  });
}

// Runs in the page: wraps the page's ways of running a callback so that each call is timed, with where
// it was set up (the first frames of the stack at that moment).
function installTrace() {
  if (window.__qfTrace) return;
  const log = [];
  window.__qfTrace = log;
  const where = () =>
    (new Error().stack ?? "")
      .split("\n")
      .slice(3, 6)
      .map((frame) => frame.replace(/^.*\//, "").replace(/\?[^:]*/, ""))
      .join(" < ");
  const timed = (kind, fn, label = where()) => {
    if (typeof fn !== "function") return fn;
    return function (...rest) {
      const start = performance.now();
      try {
        return fn.apply(this, rest);
      } finally {
        if (log.length < 500000) log.push([`${kind} ${label}`, start, performance.now()]);
      }
    };
  };
  const setTimer = window.setTimeout;
  window.setTimeout = (fn, ms, ...rest) => setTimer(timed(`timeout(${ms ?? 0})`, fn), ms, ...rest);
  const setRepeat = window.setInterval;
  window.setInterval = (fn, ms, ...rest) => setRepeat(timed(`interval(${ms})`, fn), ms, ...rest);
  const frame = window.requestAnimationFrame;
  window.requestAnimationFrame = (fn) => frame(timed("frame", fn));
  for (const [proto, kind] of [
    [MessagePort.prototype, "message"],
    [Worker.prototype, "worker"],
  ]) {
    const handler = Object.getOwnPropertyDescriptor(proto, "onmessage");
    Object.defineProperty(proto, "onmessage", {
      configurable: true,
      get() {
        return handler.get.call(this);
      },
      set(fn) {
        handler.set.call(this, timed(kind, fn));
      },
    });
  }
  const add = EventTarget.prototype.addEventListener;
  const remove = EventTarget.prototype.removeEventListener;
  const wrapped = new WeakMap();
  EventTarget.prototype.addEventListener = function (type, fn, options) {
    if (typeof fn !== "function") return add.call(this, type, fn, options);
    if (!wrapped.has(fn)) wrapped.set(fn, timed(`event ${type}`, fn));
    return add.call(this, type, wrapped.get(fn), options);
  };
  EventTarget.prototype.removeEventListener = function (type, fn, options) {
    return remove.call(this, type, (fn && wrapped.get(fn)) ?? fn, options);
  };
}

// Runs in the page: types `keys` characters 50 ms apart at the end of an action line near the middle;
// even keys run alone, odd keys are followed to their frame. Answers the timed keys
// [key, updated, frame callback, after the frame] and the callbacks timed meanwhile.
async function typeKeys(keys) {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const view = document.querySelector(".cm-content").cmTile.root.view;
  view.focus();
  const lines = view.state.doc.toString().split("\n");
  let line = lines.findIndex((l, i) => i > lines.length / 2 && l.startsWith("The "));
  if (line < 0) line = Math.floor(lines.length / 2);
  view.dispatch({ selection: { anchor: view.state.doc.line(line + 1).to }, scrollIntoView: true });
  await sleep(1500);
  const trace = window.__qfTrace ?? [];
  const from = trace.length;
  const timedKeys = [];
  const words = " and then she looks at the clock again";
  for (let i = 0; i < keys; i++) {
    await sleep(50);
    const insert = i > 0 && i % 60 === 0 ? "\n" : words[i % words.length];
    const head = view.state.selection.main.head;
    const key = performance.now();
    view.dispatch({ changes: { from: head, insert }, selection: { anchor: head + insert.length }, scrollIntoView: true, userEvent: "input.type" });
    const updated = performance.now();
    if (i % 2 === 0) continue;
    const [callback, painted] = await new Promise((done) =>
      requestAnimationFrame(() => {
        const at = performance.now();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done([at, performance.now()]);
        channel.port2.postMessage(null);
      }),
    );
    timedKeys.push([key, updated, callback, painted]);
  }
  return { timedKeys, trace: trace.slice(from) };
}

const call = (fn) => `const done = arguments[arguments.length - 1];
(${fn})(...Array.prototype.slice.call(arguments, 0, -1)).then(done, (error) => done({ error: String(error && error.stack || error) }));`;

async function typed(driver, what) {
  await driver.setTimeouts({ script: 900000 });
  await driver.execute(`(${installTrace})()`);
  const result = await driver.executeAsync(call(typeKeys), [keys]);
  if (!result || result.error) throw new Error(`${what}: ${result?.error ?? "no result"}`);
  result.timedKeys = result.timedKeys.slice(WARM_UP_KEYS / 2);
  return result;
}

const work = mkdtempSync(join(tmpdir(), "qf-keystroke-trace-"));
const script = generateLongScript(205);
const scriptPath = join(work, "The Long Night.fountain");
writeFileSync(scriptPath, script);
const answers = join(work, "answers.jsonl");
writeFileSync(answers, JSON.stringify({ answer: scriptPath, expect: "open" }) + "\n");

async function inProgram(display) {
  const app = await launchWithScriptOpened({ display, program, answers, length: script.length });
  try {
    return await typed(app.driver, "the program");
  } finally {
    await app.close();
  }
}

async function inBarePage(display, served) {
  const bare = await openMiniBrowser(display, `${served.base}/dev/bare-editor.html`);
  try {
    await bare.driver.command("POST", "/window/rect", { width: 1280, height: 860 }).catch(() => {});
    await waitFor(() => bare.driver.execute("return Boolean(document.querySelector('.cm-content'))"), { timeoutMs: 15000, what: "the bare editor" });
    await bare.driver.execute(
      `const view = document.querySelector(".cm-content").cmTile.root.view;
       view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: arguments[0] } });`,
      [script],
    );
    return await typed(bare.driver, "the bare editor");
  } finally {
    await bare.close();
  }
}

const figures = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  return `median ${at(0.5).toFixed(1).padStart(5)}  p90 ${at(0.9).toFixed(1).padStart(5)}  p95 ${at(0.95).toFixed(1).padStart(5)}  mean ${mean.toFixed(2).padStart(6)} ms`;
};

function printSplit(name, { timedKeys }) {
  console.log(`${name} (${timedKeys.length} keys timed to their frame)`);
  console.log(`  editor's update          ${figures(timedKeys.map(([key, updated]) => updated - key))}`);
  console.log(`  key to frame callback    ${figures(timedKeys.map(([key, , callback]) => callback - key))}`);
  console.log(`  callback to after paint  ${figures(timedKeys.map(([, , callback, painted]) => painted - callback))}`);
  console.log(`  key to after paint       ${figures(timedKeys.map(([key, , , painted]) => painted - key))}`);
}

function printCallbacks({ timedKeys, trace }) {
  const totals = new Map();
  for (const [label, start, end] of trace) {
    const sum = totals.get(label) ?? { count: 0, ms: 0, longest: 0 };
    sum.count++;
    sum.ms += end - start;
    sum.longest = Math.max(sum.longest, end - start);
    totals.set(label, sum);
  }
  console.log("\nthe program's timed callbacks by total time (calls, total ms, longest ms, where set up)");
  for (const [label, sum] of [...totals].sort((a, b) => b[1].ms - a[1].ms).slice(0, 15)) {
    console.log(`  ${String(sum.count).padStart(5)} ${sum.ms.toFixed(0).padStart(6)} ${sum.longest.toFixed(1).padStart(6)}  ${label.slice(0, 150)}`);
  }
  const slowest = [...timedKeys].sort((a, b) => b[3] - b[0] - (a[3] - a[0])).slice(0, slowShown);
  console.log(`\nthe ${slowShown} slowest keys: callbacks from 30 ms before the key to its frame (ms from the key)`);
  for (const [key, updated, callback, painted] of slowest.sort((a, b) => a[0] - b[0])) {
    console.log(`  update ${(updated - key).toFixed(1)}, frame callback ${(callback - key).toFixed(1)}, after paint ${(painted - key).toFixed(1)}`);
    const near = trace.filter(([, start, end]) => end > key - 30 && start < painted);
    for (const [label, start, end] of near) {
      console.log(`    ${(start - key).toFixed(1).padStart(6)} ${(end - start).toFixed(1).padStart(5)}  ${label.slice(0, 140)}`);
    }
  }
}

const served = await serveDevPage();
const { display, stop } = await startDisplay();
try {
  console.log(`load average ${loadavg()[0].toFixed(1)}; ${keys} keys, every other one timed to its frame`);
  const ours = await inProgram(display);
  const bare = await inBarePage(display, served);
  printSplit("the program, whole workspace", ours);
  printSplit("the bare editor", bare);
  printCallbacks(ours);
  console.log(`\nload average at the end ${loadavg()[0].toFixed(1)}`);
} finally {
  await stop();
  await served.close();
  rmSync(work, { recursive: true, force: true });
}
