// Editor benchmark in a real browser (Debian's Chromium, the editor's development page):
//  - per keystroke, the time from the key's input event to the next painted frame, while typing into
//    the middle of a 120-page script (goal: p95 under 16 ms);
//  - that no parse runs while typing, and how long the parse after a pause takes.
// Usage: node tools/bench/editor-bench.mjs [--keys N] [--scenes N] [--no-build]
import { execFileSync } from "node:child_process";
import { loadavg } from "node:os";
import { openEditorPage } from "../../e2e/editor-browser-page.mjs";
import { generateLongScript } from "./editor-script.mjs";

const args = process.argv.slice(2);
const keys = Number(args[args.indexOf("--keys") + 1]) || 300;
const scenes = Number(args[args.indexOf("--scenes") + 1]) || undefined;
if (!args.includes("--no-build")) {
  execFileSync("npx", ["vite", "build", "--logLevel", "error", "-c", "vite.dev-editor.config.ts"], {
    cwd: new URL("../..", import.meta.url).pathname,
    stdio: ["ignore", "ignore", "inherit"],
  });
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}
function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (v) => v.toFixed(2).padStart(7);
  return `p50 ${f(percentile(sorted, 50))} ms  p95 ${f(percentile(sorted, 95))} ms  max ${f(sorted[sorted.length - 1])} ms  (n=${sorted.length})`;
}

const script = generateLongScript(scenes);
// Frames are drawn as soon as they are ready rather than on a display's refresh, so the figure is the
// editor's own work and not the wait for the next refresh.
const session = await openEditorPage({ extraArgs: ["--disable-gpu-vsync", "--disable-frame-rate-limit"] });
try {
  const { page } = session;
  await page.evaluate((text) => window.__qfEditor.replaceDocument(text, 0, { allowWhileReadOnly: true }), script);
  await page.waitForFunction(() => window.__qfDev && !document.querySelector('[data-testid="dev-status"]').textContent.includes("parsing"));
  const lines = script.split("\n").length;
  const pages = await page.evaluate(() => window.__qfDev.pageCount);
  console.log(`script: ${lines} lines, ${script.length} characters, ${pages} pages; load average ${loadavg()[0].toFixed(1)}`);

  // Into the middle: the end of an action line near the middle of the script.
  const middle = script.split("\n").findIndex((line, i) => i > lines / 2 && line.startsWith("The "));
  await page.evaluate((line) => window.__qfEditor.jumpToLine(line), middle + 2);
  await page.keyboard.press("End");
  await page.waitForTimeout(300);

  await page.evaluate(() => {
    window.__qfLatencies = [];
    // Input time to the first task after the next frame has been painted.
    document.addEventListener(
      "keydown",
      (event) => {
        const start = performance.now();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.__qfLatencies.push(performance.now() - start);
          channel.port2.postMessage(null);
        });
      },
      true,
    );
  });
  const parsesBefore = await page.evaluate(() => window.__qfDev.parses);
  const words = " and then she looks at the clock again".split("");
  for (let i = 0; i < keys; i++) {
    if (i > 0 && i % 60 === 0) await page.keyboard.press("Enter");
    else await page.keyboard.type(words[i % words.length]);
    await page.waitForTimeout(40);
  }
  await page.waitForTimeout(100);
  const latencies = await page.evaluate(() => window.__qfLatencies);
  const parsesWhileTyping = (await page.evaluate(() => window.__qfDev.parses)) - parsesBefore;
  console.log(`keystroke to painted frame: ${summary(latencies)}`);
  console.log(`parses while typing (keys 40 ms apart): ${parsesWhileTyping}`);

  const pauseStart = Date.now();
  await page.waitForFunction((n) => window.__qfDev.parses > n, parsesBefore, { timeout: 10000 });
  console.log(`parse after the pause came ${Date.now() - pauseStart} ms after the typing stopped (delay 2000 ms)`);

  const analysis = [];
  for (let i = 0; i < 15; i++) analysis.push(await page.evaluate(() => window.__qfDev.timeAnalysis()));
  console.log(`reparse (parse, page map, breakdown) of the whole script: ${summary(analysis)}`);
} finally {
  await session.close();
}
