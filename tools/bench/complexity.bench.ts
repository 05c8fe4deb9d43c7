// How each stage of the text pipeline grows with hostile texts: for every stage and family of texts, the
// fastest run (processor time) on a text twice as long over the fastest on the text itself, at three
// sizes. Linear stays near 2x; 4x is quadratic. A series whose run passes 3 s stops there ("—"). Figures
// only; the guard that fails on a quadratic stage is the page test ui/layout/complexity.test.ts, which
// counts work instead: `--work` prints that count (ui/layout/testing/workMeter.ts) by size.
//
//   npx vite-node tools/bench/complexity.bench.ts [--quick] [--work] [--stage NAME] [--family NAME]

import { Window } from "happy-dom";
import { FAMILIES, fastestRun, pipelineStages } from "./complexity-cases";
import { readScreenplayFonts } from "../../ui/layout/testing/nodeFonts";
import { WorkMeter } from "../../ui/layout/testing/workMeter";

// The editor stage needs a document: a page's globals from happy-dom, as the page tests have.
const page = new Window({ url: "http://localhost/" });
for (const key of ["window", "document", "navigator", "MutationObserver", "getComputedStyle", "requestAnimationFrame", "cancelAnimationFrame", "HTMLElement", "Node", "Element", "Text", "DOMParser", "ResizeObserver", "IntersectionObserver"]) {
  if (!(key in globalThis) || key === "window" || key === "document" || key === "navigator") {
    Object.defineProperty(globalThis, key, { value: (page as unknown as Record<string, unknown>)[key], configurable: true, writable: true });
  }
}

const args = process.argv.slice(2);
const quick = args.includes("--quick");
const only = (flag: string) => {
  const i = args.indexOf(flag);
  return i >= 0 ? args[i + 1] : null;
};
const stageFilter = only("--stage");
const familyFilter = only("--family");
const runs = quick ? 3 : 5;
// Started before any stage runs: code compiled from then on counts its blocks.
const meter = args.includes("--work") ? new WorkMeter() : null;
const doublings = quick ? 2 : 3;

const ms = (value: number | null) => (value === null ? "—" : meter ? String(value) : value.toFixed(1)).padStart(meter ? 11 : 9);
// A stage that grows faster than the text would take minutes at the larger sizes: a series stops once a
// run (or making its input) takes longer than this.
const BUDGET_MS = 3000;

for (const stage of pipelineStages(readScreenplayFonts())) {
  if (stageFilter && !stage.name.includes(stageFilter)) continue;
  const sizes = Array.from({ length: doublings + 1 }, (_, i) => stage.size * 2 ** i);
  const what = meter ? "work counted" : `fastest of ${runs} runs, ms of processor time`;
  console.log(`${stage.name}: ${what} at ${sizes.map((s) => `${s / 1024} KB`).join(", ")}; each doubling's ratio (linear 2x)`);
  for (const family of FAMILIES) {
    if (familyFilter && !family.name.includes(familyFilter)) continue;
    const times: Array<number | null> = [];
    let lastMs = 0;
    for (const size of sizes) {
      if (times.length > 0 && (times[times.length - 1] === null || lastMs > BUDGET_MS / 2)) {
        times.push(null);
        continue;
      }
      const made = performance.now();
      const input = stage.prepare(family.make(size));
      const first = performance.now();
      await stage.run(input); // warm-up: code compiled, caches of the runtime filled
      const once = performance.now() - first;
      const slow = once > BUDGET_MS || first - made > BUDGET_MS;
      if (meter) times.push(slow ? null : await meter.measure(() => stage.run(input)));
      else times.push(slow ? once : await fastestRun(stage, input, runs));
      lastMs = meter ? once : times[times.length - 1]!;
      if (slow) times.push(...Array(sizes.length - times.length).fill(null));
      if (slow) break;
    }
    const ratios = times.slice(1).map((t, i) => {
      const before = times[i];
      return (t === null || before === null ? "—" : `${(t / Math.max(before, 0.01)).toFixed(2)}x`).padStart(7);
    });
    const grows = times.slice(1).some((t, i) => t !== null && times[i] !== null && t > 3 * times[i]! && t > (meter ? 50_000 : 5)) || times.includes(null);
    console.log(`  ${family.name.padEnd(30)}${times.map(ms).join("")}   ${ratios.join(" ")}${grows ? "   <- grows faster than the text" : ""}`);
  }
}
meter?.stop();
await page.happyDOM.close();
