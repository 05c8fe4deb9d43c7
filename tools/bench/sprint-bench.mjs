// Writing-sprint benchmark in a real browser (Debian's Chromium, the sprint development page):
//  - confetti frame time (step, clear and draw of one animation frame) at the standard preset, the largest
//    (300 pieces), and the popcorn preset (goal: p95 under 8 ms, so a burst never costs a frame of typing);
//  - timers, intervals and animation frames still pending after the panel closes (goal: none), closed while
//    each appearance runs, and while a sprint is being celebrated.
// Usage: node tools/bench/sprint-bench.mjs [--runs N] [--no-build]
import { loadavg } from "node:os";
import { launchChromium } from "../../e2e/lib/browser.mjs";
import { buildSprintPage, serveSprintPage } from "../../e2e/sprints-page.mjs";

const args = process.argv.slice(2);
const runs = Number(args[args.indexOf("--runs") + 1]) || 6;
if (!args.includes("--no-build")) buildSprintPage();

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}
function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (v) => v.toFixed(2).padStart(6);
  return `p50 ${f(percentile(sorted, 50))} ms  p95 ${f(percentile(sorted, 95))} ms  max ${f(sorted[sorted.length - 1])} ms  (n=${sorted.length})`;
}

// Times every animation-frame callback, and keeps the ids of every pending timer, interval and frame.
const instrument = () => {
  const live = { timeout: new Set(), interval: new Set(), frame: new Set() };
  window.__qfFrameTimes = [];
  window.__qfPending = () => ({ timeouts: live.timeout.size, intervals: live.interval.size, frames: live.frame.size });
  const { setTimeout: st, clearTimeout: ct, setInterval: si, clearInterval: ci, requestAnimationFrame: raf, cancelAnimationFrame: caf } = window;
  window.setTimeout = (fn, ms, ...rest) => {
    const id = st((...a) => {
      live.timeout.delete(id);
      if (typeof fn === "function") fn(...a);
    }, ms, ...rest);
    live.timeout.add(id);
    return id;
  };
  window.clearTimeout = (id) => {
    live.timeout.delete(id);
    ct(id);
  };
  window.setInterval = (fn, ms, ...rest) => {
    const id = si(fn, ms, ...rest);
    live.interval.add(id);
    return id;
  };
  window.clearInterval = (id) => {
    live.interval.delete(id);
    ci(id);
  };
  window.requestAnimationFrame = (fn) => {
    const id = raf((now) => {
      live.frame.delete(id);
      const start = performance.now();
      fn(now);
      window.__qfFrameTimes.push(performance.now() - start);
    });
    live.frame.add(id);
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    live.frame.delete(id);
    caf(id);
  };
};

const server = await serveSprintPage();
const browser = await launchChromium({ viewport: { width: 1600, height: 900 } });
try {
  console.log(`load average ${loadavg()[0].toFixed(1)}; window 1600 x 900`);
  const page = await browser.context.newPage();
  await page.addInitScript(instrument);
  await page.goto(`${server.url}/sprints.html?theme=dark&style=classic`);
  await page.waitForSelector('[data-testid="sprint-timer"]');
  for (const preset of ["standard", "popcorn"]) {
    const times = [];
    for (let i = 0; i < runs; i++) {
      await page.evaluate(() => (window.__qfFrameTimes = []));
      await page.evaluate((p) => new Promise((done) => window.__qfSprints.confetti(p, done)), preset);
      times.push(...(await page.evaluate(() => window.__qfFrameTimes)));
    }
    const pieces = preset === "standard" ? "300 pieces, the largest" : "260 pieces";
    console.log(`confetti frame, ${preset} preset (${pieces}): ${summary(times)}`);
  }
  await page.close();

  // Pending timers after the panel closes, under a controlled clock so a sprint can run to its end.
  const rows = [];
  for (const [style, when] of [
    ["classic", "running"],
    ["fuse", "running"],
    ["popcorn", "running"],
    ["talent", "running"],
    ["fuse", "celebrating"],
    ["talent", "celebrating"],
  ]) {
    const p = await browser.context.newPage();
    await p.clock.install({ time: Date.UTC(2026, 2, 2, 9) });
    await p.addInitScript(instrument);
    await p.goto(`${server.url}/sprints.html?style=${style}`);
    await p.clock.pauseAt(Date.UTC(2026, 2, 2, 9, 0, 5));
    await p.waitForSelector(`[data-timer-style="${style}"]`);
    const field = p.getByLabel("Sprint duration in minutes");
    await field.fill("1");
    await field.blur();
    await p.getByTitle("Start sprint").click();
    await p.clock.runFor(when === "running" ? 55_000 : 60_500);
    const open = await p.evaluate(() => window.__qfPending());
    await p.evaluate(() => window.__qfSprints.close());
    await p.waitForFunction(() => !document.querySelector('[data-testid="sprint-timer"]'));
    const closed = await p.evaluate(() => window.__qfPending());
    const fmt = (c) => `${c.timeouts} timeouts, ${c.intervals} intervals, ${c.frames} frames`;
    rows.push(`  ${style.padEnd(8)} ${when.padEnd(11)} open: ${fmt(open).padEnd(40)} after closing: ${fmt(closed)}`);
    await p.close();
  }
  console.log("pending timers before and after the panel closes (goal: none after):");
  for (const row of rows) console.log(row);
} finally {
  await browser.close();
  await server.close();
}
