// Proofreading benchmark in the real program's web view (the test build under Xvfb, through
// WebKitWebDriver):
//  - the first result: from switching spell checking on (engine not yet loaded in the page) to the first
//    count of misspellings, and from a page load with the switch stored on (goal: under 2 s);
//  - a full check of a 120-page script: from switching on (engine loaded) to its count (goal: under 1 s);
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
const app = await launchApp({ display: display.display });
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

  // 2. Full check of 120 pages.
  const script = generateLongScript();
  await run(pasteScript(script));
  await poll(async () => /misspellings?$/.test(await run(STATUS)), "the first check of the long script");
  const checks = [];
  for (let i = 0; i < 5; i++) {
    await switchOff();
    checks.push(await switchOnAndTime());
  }
  console.log(`full check of ${script.split("\n").length} lines (about 120 pages), 5 runs: ${stats(checks).p50.toFixed(1)} ms median, ${ms(Math.max(...checks))} max — ${await run(STATUS)}`);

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
