// Proofreading benchmark in the real program's web view (the test build under Xvfb, through
// WebKitWebDriver):
//  - the first result: from switching spell checking on (engine not yet loaded in the page) to the first
//    count of misspellings, and from a page load with the switch stored on (goal: under 2 s);
//  - a 120-page script with misspellings pasted in (engine loaded): from the paste to the first marks in
//    view (goal: under 1 s) and to the count of the whole script (the full check); then a misspelled word
//    typed into it: from the key to its mark and to the count (goal: the re-check proportional to the
//    edit, not to the script). Both wait the pause after typing (LINT_DELAY_MS, 700 ms) first;
//  - keystroke to painted frame in that script with proofreading on against off, in alternating blocks of
//    the same run (goal: p95 with it on within 1.1x of off).
// Usage: node tools/bench/proofreading-bench.mjs [--keys N]
import { loadavg } from "node:os";
import { pasteScript, STATUS } from "../../e2e/proofreading-scenario.mjs";
import { launchApp, startDisplay, waitFor } from "../../e2e/lib/launcher.mjs";
import { menuRowExpression } from "../../e2e/lib/writerMenus.mjs";
import { generateLongScript } from "./editor-script.mjs";

const SPELLING_ROW = menuRowExpression("View", "Check spelling");

const args = process.argv.slice(2);
const keysPerBlock = Number(args[args.indexOf("--keys") + 1]) || 120;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}
function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p95: percentile(sorted, 95), max: sorted[sorted.length - 1], n: sorted.length };
}
const ms = (v) => `${v.toFixed(1)} ms`;

const display = await startDisplay();
// QF_BENCH_PROGRAM: another build of the program to measure (an earlier one, for a before and after).
const app = await launchApp({ display: display.display, program: process.env.QF_BENCH_PROGRAM || undefined });
const run = (expression) => app.driver.execute(`return ${expression};`);
const runAsync = (body) => app.driver.executeAsync(body);
const poll = (check, what, timeoutMs = 60000) => waitFor(check, { what, timeoutMs, intervalMs: 20 });

// Switches spell checking from the page and answers the ms until the status shows a count.
const switchOnAndTime = () =>
  runAsync(`const done = arguments[arguments.length - 1];
    const row = ${SPELLING_ROW};
    const start = performance.now();
    const timer = setInterval(() => {
      const status = document.querySelector('[data-testid="spelling-status"]')?.textContent ?? "";
      if (/misspellings?$/.test(status)) { clearInterval(timer); done(performance.now() - start); }
    }, 2);
    row.click();`);
const switchOff = async () => {
  await run(`((row) => { if (row.getAttribute("aria-checked") === "true") row.click(); else document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })); return true; })(${SPELLING_ROW})`);
};

try {
  await poll(() => run("Boolean(document.querySelector('.cm-content'))"), "the editor", 15000);
  console.log(`load average ${loadavg()[0].toFixed(1)}`);

  // 1. First result.
  await run(pasteScript("I saw TEH cat."));
  const cold = await switchOnAndTime();
  console.log(`first result after switching on (engine loaded on demand): ${ms(cold)}`);
  await app.driver.setTimeouts({ script: 120000 });
  await run("(location.reload(), true)");
  await poll(() => run("Boolean(document.querySelector('.cm-content'))"), "the editor after the reload", 15000);
  const afterLoad = await runAsync(`const done = arguments[arguments.length - 1];
    const timer = setInterval(() => {
      const status = document.querySelector('[data-testid="spelling-status"]')?.textContent ?? "";
      if (/misspellings?$/.test(status)) { clearInterval(timer); done(performance.now()); }
    }, 2);`);
  console.log(`first result after a page load with spell checking on: ${ms(afterLoad)} from navigation start`);

  // 2. A 120-page script with a misspelling every 40 lines: first marks in view, the full check, and the
  // re-check after a typed word. Each run pastes the script with its own trailing blanks, so no paragraph
  // was checked before.
  const lines = generateLongScript().split("\n");
  const withMisspellings = lines.map((line, i) => (i % 40 === 20 && line.length > 30 && !/^[A-Z0-9 .()'-]+$/.test(line) ? `${line} Thsi is teh wrod.` : line));
  // A paste leaves the cursor, and so the view, at the end: its last lines hold misspellings too.
  withMisspellings.push("", "She reads the last page agian, and teh one before it.");
  const variant = (run) => withMisspellings.map((line) => (line.endsWith(".") ? line + " ".repeat(run) : line)).join("\n");
  const script = variant(0);
  await run(pasteScript(script));
  await poll(async () => /misspellings?$/.test(await run(STATUS)), "the first check of the long script");
  const firstMarks = [];
  const fullChecks = [];
  let counted = "";
  for (let i = 1; i <= 5; i++) {
    // The marks and the count of this paste: both only after its check began ("Checking spelling…").
    const [first, full, status] = await runAsync(`const done = arguments[arguments.length - 1];
      const start = performance.now();
      let checking = false;
      let firstMark = null;
      const timer = setInterval(() => {
        const status = document.querySelector('[data-testid="spelling-status"]')?.textContent ?? "";
        if (!checking) checking = !/misspellings?$/.test(status);
        if (checking && firstMark === null && document.querySelector(".cm-content .cm-lintRange")) firstMark = performance.now() - start;
        if (checking && /misspellings?$/.test(status)) { clearInterval(timer); done([firstMark ?? performance.now() - start, performance.now() - start, status]); }
      }, 2);
      ${pasteScript(variant(i))};`);
    firstMarks.push(first);
    fullChecks.push(full);
    counted = status;
  }
  console.log(`120 pages (${lines.length} lines) pasted, engine loaded, 5 runs (each waits the 700 ms pause after the change):`);
  console.log(`  first marks in view: ${ms(stats(firstMarks).p50)} median, ${ms(Math.max(...firstMarks))} max (goal: under 1 s)`);
  console.log(`  full check (the count): ${ms(stats(fullChecks).p50)} median, ${ms(Math.max(...fullChecks))} max — ${counted}`);
  // A misspelled word typed at the end of the last sentence in view: key to its mark, and to the count.
  const retype = await runAsync(`const done = arguments[arguments.length - 1];
    const view = document.querySelector(".cm-content").cmTile.root.view;
    const before = document.querySelectorAll(".cm-content .cm-lintRange").length;
    const last = view.state.doc.lines;
    let line = view.state.doc.line(last);
    for (let n = last; n > last - 60 && !/[a-z]\.$/.test(line.text.trimEnd()); n--) line = view.state.doc.line(n);
    const start = performance.now();
    view.dispatch({ changes: { from: line.to, insert: " Blorfle" } });
    let mark = null;
    const timer = setInterval(() => {
      if (mark === null && document.querySelectorAll(".cm-content .cm-lintRange").length > before) mark = performance.now() - start;
      const status = document.querySelector('[data-testid="spelling-status"]')?.textContent ?? "";
      if (mark !== null && /misspellings?$/.test(status)) { clearInterval(timer); done([mark, performance.now() - start]); }
      if (performance.now() - start > 20000) { clearInterval(timer); done([mark ?? -1, -1]); }
    }, 2);`);
  console.log(`  a word typed into the checked script: its mark after ${ms(retype[0])}, the count after ${ms(retype[1])} (the full check above: the same wait with every paragraph)`);

  // 3. Keystrokes, on and off in alternating blocks. Pauses of 800 ms every 20 keys let checks run.
  await run(`(() => {
    window.__qfLatencies = [];
    document.addEventListener("keydown", () => {
      const start = performance.now();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__qfLatencies.push(performance.now() - start);
        channel.port2.postMessage(null);
      });
    }, true);
    return true;
  })()`);
  const content = Object.values(await app.driver.command("POST", "/element", { using: "css selector", value: ".cm-content" }))[0];
  await app.driver.click(content);
  const words = " and then she looks at the clock again".split("");
  const latencies = { on: [], off: [] };
  for (const mode of ["off", "on", "off", "on"]) {
    if (mode === "on") await switchOnAndTime();
    else await switchOff();
    await app.driver.click(content);
    await run("(window.__qfLatencies = [], true)");
    for (let i = 0; i < keysPerBlock; i++) {
      const ch = words[i % words.length];
      await app.driver.command("POST", "/actions", {
        actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: ch }, { type: "keyUp", value: ch }] }],
      });
      if (i % 20 === 19) await new Promise((r) => setTimeout(r, 800));
    }
    await new Promise((r) => setTimeout(r, 100));
    latencies[mode].push(...(await run("window.__qfLatencies")));
  }
  const off = stats(latencies.off);
  const on = stats(latencies.on);
  console.log(`keystroke to painted frame, proofreading off: p50 ${ms(off.p50)}  p95 ${ms(off.p95)}  max ${ms(off.max)}  (n=${off.n})`);
  console.log(`keystroke to painted frame, proofreading on:  p50 ${ms(on.p50)}  p95 ${ms(on.p95)}  max ${ms(on.max)}  (n=${on.n})`);
  console.log(`p95 on / off: ${(on.p95 / off.p95).toFixed(2)}x (goal: at most 1.1x)`);
} finally {
  await app.close();
  await display.stop();
}
