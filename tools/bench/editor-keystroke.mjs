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
import { binary, launchApp, startDisplay } from "../../e2e/lib/launcher.mjs";
import { checked, IN_PAGE, printComparison, typeThroughWebDriver, WARM_UP_KEYS } from "./keystroke-probe.mjs";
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

// One measurement of the real program: a fresh start, the text typed into its editor.
async function measureProgram(display, text, build = program) {
  const app = await launchApp({ display, program: build });
  try {
    return await typeThroughWebDriver(app.driver, text, "program", keys);
  } finally {
    await app.close();
  }
}

async function measureMiniBrowser(display, url, text) {
  const browser = await openMiniBrowser(display, url);
  try {
    return await typeThroughWebDriver(browser.driver, text, "bare page", keys);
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
