// Start-up time and idle memory of the program beside a bare WebKitGTK window (the floor).
//
//   node tools/bench/startup_memory.mjs <program> <bare window> [runs] [--earlier PATH]
//
// --earlier PATH: another build of the program (an earlier one, for a before and after), measured in every
// run beside the two others and given its own row.
//
// Start-up: from just before the process is spawned to the moment the page's first script ran
// (both programs print "first-script-at <ms>" once their page's first script has set
// window.__qfFirstScriptAt). Memory: the resident set of the process and all its descendants
// (the WebKit web and network processes), summed, after the page has been idle for a while.
// Each run gets fresh XDG data and config folders (the cache folder is shared); runs alternate between the two programs.
//
// Both programs also print the moments of their start-up ("startup-mark <ms since the epoch> <name>": main
// entered, toolkit ready, web context made, web view made, load requested, the page's first requests...);
// the benchmark prints each step's median time from the spawn for both, and the step's own cost against
// the bare window's. A program without marks (an older build) gives the totals only.
//
// Both paint the way the program chose to on this machine: the bare window is started with the painting
// switch the program's web process was started with (read from its environment in the warm-up run).
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startDisplay, stopProcess } from "../../e2e/lib/launcher.mjs";
import { descendantsNamed } from "./idle-activity.mjs";
import { paintingEnv, paintingLabel, paintingModeOf } from "./painting-mode.mjs";

const args = process.argv.slice(2);
const earlierAt = args.indexOf("--earlier");
const earlier = earlierAt >= 0 ? args.splice(earlierAt, 2)[1] : null;
const [program, bare, runsArg] = args;
if (!program || !bare || earlierAt >= 0 && !earlier) {
  console.error("usage: startup_memory.mjs <program> <bare window> [runs] [--earlier PATH]");
  process.exit(2);
}
const runs = Number(runsArg ?? 5);
const idleMs = 3000;
// Shared by every run: the toolkit's own caches (fonts) stay warm, as on a writer's machine.
const sharedCache = mkdtempSync(join(tmpdir(), "qf-bench-cache-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function children() {
  const byParent = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!byParent.has(ppid)) byParent.set(ppid, []);
      byParent.get(ppid).push(Number(name));
    } catch {
      // The process ended meanwhile.
    }
  }
  return byParent;
}

function treeRssKb(pid) {
  const byParent = children();
  const pids = [pid];
  for (let i = 0; i < pids.length; i++) pids.push(...(byParent.get(pids[i]) ?? []));
  let total = 0;
  const parts = [];
  for (const p of pids) {
    try {
      const status = readFileSync(`/proc/${p}/status`, "utf8");
      const name = /^Name:\s+(.*)$/m.exec(status)?.[1];
      const rss = Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)?.[1] ?? 0);
      total += rss;
      parts.push(`${name}=${Math.round(rss / 1024)}MB`);
    } catch {
      // gone
    }
  }
  return { total, parts };
}

async function measure(binary, args, display, baseEnv = process.env) {
  const home = mkdtempSync(join(tmpdir(), "qf-bench-"));
  const env = {
    ...baseEnv,
    DISPLAY: display,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: sharedCache,
    XDG_CONFIG_HOME: join(home, "config"),
    NO_AT_BRIDGE: "1",
  };
  delete env.WAYLAND_DISPLAY;
  const started = Date.now();
  let out = "";
  const child = spawn(binary, args, { env, stdio: ["ignore", "pipe", "ignore"] });
  try {
    const firstScriptAt = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${binary}: no first script within 30 s`)), 30000);
      child.stdout.on("data", (chunk) => {
        out += chunk;
        const m = /first-script-at (\d+)/.exec(out);
        if (m) {
          clearTimeout(timer);
          resolve(Number(m[1]));
        }
      });
      child.once("exit", (code) => reject(new Error(`${binary} exited with ${code}`)));
    });
    await sleep(idleMs);
    const rss = treeRssKb(child.pid);
    const steps = stepsOf(out, started);
    steps.set("first script", firstScriptAt - started);
    const [web] = descendantsNamed(child.pid, "WebKitWebProces");
    const painting = web ? paintingModeOf(web) : undefined;
    return { startupMs: firstScriptAt - started, rssMb: rss.total / 1024, parts: rss.parts.join(" "), steps, painting };
  } finally {
    await stopProcess(child);
    rmSync(home, { recursive: true, force: true });
  }
}

// The marks of one run as ms after the spawn, under names both programs share: the page entry's request
// is "page requested" ("/" in the bare window, "/index.html" here), the first script file's is "start-up
// chunk requested" (and "... answered" once the program has handed its answer over); other requests are
// left out.
function stepsOf(out, started) {
  const steps = new Map();
  for (const [, at, name] of out.matchAll(/^startup-mark (\d+(?:\.\d+)?) (.+)$/gm)) {
    let step = name;
    if (name === "request /" || name === "request /index.html") step = "page requested";
    else if (name === "answered /index.html") step = "page answered";
    else if (/^request \/assets\/[^/]+\.js$/.test(name)) step = "start-up chunk requested";
    else if (/^answered \/assets\/[^/]+\.js$/.test(name)) step = "start-up chunk answered";
    else if (name.startsWith("request ") || name.startsWith("answered ")) continue;
    if (!steps.has(step)) steps.set(step, Number(at) - started);
  }
  // The page's own account (to the ms): when its entry had been parsed, the start-up chunk still to run.
  const page = /^startup-page (.+)$/m.exec(out);
  if (page) {
    try {
      const timing = JSON.parse(JSON.parse(page[1]));
      if (timing.navigation) steps.set("page parsed", timing.origin + timing.navigation.domInteractive - started);
    } catch {
      // An answer the benchmark cannot read leaves the step out.
    }
  }
  return steps;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const x = await startDisplay();
const results = { bare: [], app: [], earlier: [] };
let painting;
try {
  // One warm-up of each, so that neither pays alone for a cold disk cache. The program's tells the
  // painting mode it chose, which the bare window is then started with.
  painting = (await measure(program, ["--report-first-script"], x.display)).painting;
  const bareEnv = paintingEnv(painting);
  await measure(bare, [], x.display, bareEnv);
  if (earlier) await measure(earlier, ["--report-first-script"], x.display);
  for (let i = 0; i < runs; i++) {
    results.bare.push(await measure(bare, [], x.display, bareEnv));
    results.app.push(await measure(program, ["--report-first-script"], x.display));
    if (earlier) results.earlier.push(await measure(earlier, ["--report-first-script"], x.display));
  }
} finally {
  await x.stop();
  rmSync(sharedCache, { recursive: true, force: true });
}

const perRun = { bare: results.bare.map((r) => r.startupMs), app: results.app.map((r) => r.startupMs) };
if (earlier) perRun.earlier = results.earlier.map((r) => r.startupMs);
console.log("per run (ms):", JSON.stringify(perRun));
const row = (label, bareValue, appValue, unit, goal = "") =>
  console.log(
    `${label.padEnd(34)} ${bareValue.toFixed(0).padStart(8)} ${unit}  ${appValue.toFixed(0).padStart(8)} ${unit}  ${(appValue / bareValue).toFixed(2).padStart(6)}x${goal}`,
  );
console.log(`runs: ${runs} each (medians), idle wait ${idleMs} ms; painting for both: ${paintingLabel(painting)}`);
console.log(`${"".padEnd(34)} ${"bare window".padStart(11)}  ${"QuillFrame".padStart(11)}  ${"ratio".padStart(7)}`);
row("start to first script", median(results.bare.map((r) => r.startupMs)), median(results.app.map((r) => r.startupMs)), "ms", "  (goal: at most 1.2x)");
row("resident memory, all processes", median(results.bare.map((r) => r.rssMb)), median(results.app.map((r) => r.rssMb)), "MB", "  (goal: at most 1.2x)");
if (earlier) {
  console.log(`earlier build ${earlier}:`);
  row("  start to first script", median(results.bare.map((r) => r.startupMs)), median(results.earlier.map((r) => r.startupMs)), "ms");
  row("  resident memory, all processes", median(results.bare.map((r) => r.rssMb)), median(results.earlier.map((r) => r.rssMb)), "MB");
}
console.log(`bare processes (last run): ${results.bare.at(-1).parts}`);
console.log(`app processes (last run):  ${results.app.at(-1).parts}`);

// Step by step: the median moment of each step after the spawn, and what the step itself costs (from the
// step before it that both programs have) in each program, with the difference.
const order = [];
for (const r of [...results.bare, ...results.app]) {
  for (const step of r.steps.keys()) if (!order.includes(step)) order.push(step);
}
const moment = (list, step) => {
  const values = list.map((r) => r.steps.get(step)).filter((v) => v !== undefined);
  return values.length ? median(values) : undefined;
};
const cost = (list, step, before) => {
  const values = list
    .filter((r) => r.steps.has(step) && r.steps.has(before))
    .map((r) => r.steps.get(step) - r.steps.get(before));
  return values.length ? median(values) : undefined;
};
const cell = (v) => (v === undefined ? "-" : v.toFixed(1)).padStart(9);
if (order.length > 1) {
  const sorted = order
    .map((step) => ({ step, at: moment(results.app, step) ?? moment(results.bare, step) }))
    .sort((a, b) => a.at - b.at)
    .map((s) => s.step);
  console.log("step by step (median ms after the spawn; a step's cost is from the step before it both have):");
  console.log(`${"".padEnd(26)} ${"bare at".padStart(9)} ${"ours at".padStart(9)} ${"bare cost".padStart(9)} ${"our cost".padStart(9)} ${"extra".padStart(9)}`);
  let before;
  for (const step of sorted) {
    const shared = results.bare.some((r) => r.steps.has(step)) && results.app.some((r) => r.steps.has(step));
    const bareCost = shared && before ? cost(results.bare, step, before) : undefined;
    const appCost = shared && before ? cost(results.app, step, before) : undefined;
    const extra = bareCost !== undefined && appCost !== undefined ? appCost - bareCost : undefined;
    console.log(`${step.padEnd(26)} ${cell(moment(results.bare, step))} ${cell(moment(results.app, step))} ${cell(bareCost)} ${cell(appCost)} ${cell(extra)}`);
    if (shared) before = step;
  }
}
