// Where the page's start-up goes before its first script: the time the start-up chunk takes to arrive and
// be parsed, then what each module's top-level code costs as it runs, in WebKitGTK.
//
//   node tools/bench/page-start-profile.mjs [runs] [--top N]
//
// Builds the page once more into a temporary folder (not minified, so that names stay readable), with one
// statement put at the head of every module that notes the moment it starts; a module's cost is the time
// until the next module starts (the last one's: until the first script's mark). Rollup keeps the modules in
// the order they run, so the costs add up to the whole top-level evaluation. The page then runs in a bare
// WebKitGTK window (build/test/qf_page_probe, built here when missing) `runs` times; WebKit's clock in the
// page ticks in whole milliseconds, so the figures are means over the runs (the last module, the entry,
// is read against the first script's Date.now() mark and may show up to a millisecond it did not spend).
// The marks themselves add a little to each module.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { startDisplay } from "../../e2e/lib/launcher.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const args = process.argv.slice(2);
const topAt = args.indexOf("--top");
const top = topAt >= 0 ? Number(args.splice(topAt, 2)[1]) : 25;
const runs = Number(args[0] ?? 20);
const probe = join(root, "build/test/qf_page_probe");

// The module's name as the figures show it: a package's path from its folder, or the page's own path.
function shortName(id) {
  const path = id.replace(/^\0/, "");
  const inPackage = path.lastIndexOf("node_modules/");
  if (inPackage >= 0) return `pkg:${path.slice(inPackage + "node_modules/".length)}`;
  const inPage = path.indexOf("/ui/");
  return inPage >= 0 ? path.slice(inPage + 1) : path;
}

function packageOf(name) {
  if (!name.startsWith("pkg:")) return name.startsWith("ui/") ? "the page's own modules" : "build helpers";
  const parts = name.slice(4).split("/");
  return parts[0].startsWith("@") ? `${parts[0]}/${parts[1]}` : parts[0];
}

const markModules = () => ({
  name: "quillframe-module-start-marks",
  enforce: "post",
  transform(code, id) {
    if (!/\.[cm]?[jt]sx?$/.test(id.split("?")[0])) return null;
    const mark = `(globalThis.__qfModuleStarts ||= []).push([${JSON.stringify(shortName(id))}, performance.now()]);\n`;
    return { code: mark + code, map: null };
  },
});

function runProbe(folder, display) {
  const expression =
    "{ first: window.__qfFirstScriptAt - performance.timeOrigin, starts: globalThis.__qfModuleStarts || [] }";
  return new Promise((done, fail) => {
    const child = spawn(probe, [folder, expression], {
      env: { ...process.env, DISPLAY: display, NO_AT_BRIDGE: "1" },
      stdio: ["ignore", "pipe", "inherit"],
    });
    let out = "";
    const timer = setTimeout(() => child.kill("SIGKILL"), 60000);
    child.stdout.on("data", (chunk) => (out += chunk));
    child.once("exit", (code) => {
      clearTimeout(timer);
      if (code === 0) done(JSON.parse(out));
      else fail(new Error(`qf_page_probe ended with ${code}`));
    });
  });
}

if (!existsSync(probe)) execFileSync("cmake", ["--build", join(root, "build/test"), "--target", "qf_page_probe"]);
const outDir = mkdtempSync(join(tmpdir(), "qf-page-profile-"));
const x = await startDisplay();
const samples = [];
try {
  await build({
    root: join(root, "ui"),
    configFile: join(root, "vite.config.ts"),
    logLevel: "error",
    plugins: [markModules()],
    build: { outDir, emptyOutDir: true, minify: false },
  });
  await runProbe(outDir, x.display); // a warm-up, so that no run pays alone for a cold disk cache
  for (let i = 0; i < runs; i++) samples.push(await runProbe(outDir, x.display));
} finally {
  await x.stop();
  rmSync(outDir, { recursive: true, force: true });
}

const costs = new Map();
let beforeFirstModule = 0;
let evaluation = 0;
for (const { first, starts } of samples) {
  if (starts.length === 0) throw new Error("no module marks: the page's start-up chunk did not run");
  beforeFirstModule += starts[0][1];
  evaluation += first - starts[0][1];
  starts.forEach(([name, at], i) => {
    const end = i + 1 < starts.length ? starts[i + 1][1] : first;
    costs.set(name, (costs.get(name) ?? 0) + (end - at));
  });
}
const mean = (total) => (total / samples.length).toFixed(2).padStart(8);
const byPackage = new Map();
for (const [name, total] of costs) byPackage.set(packageOf(name), (byPackage.get(packageOf(name)) ?? 0) + total);
const ranked = (map) => [...map].sort((a, b) => b[1] - a[1]);

console.log(`runs: ${samples.length} (means, ms; load average ${loadavg().map((l) => l.toFixed(2)).join(" ")})`);
console.log(`${mean(beforeFirstModule)}  navigation start to the first module (entry, chunk fetched and parsed)`);
console.log(`${mean(evaluation)}  first module to the first script (top-level evaluation of ${costs.size} modules)`);
console.log("by package:");
for (const [name, total] of ranked(byPackage).slice(0, top)) console.log(`${mean(total)}  ${name}`);
console.log(`the most costly modules (top ${top}):`);
for (const [name, total] of ranked(costs).slice(0, top)) console.log(`${mean(total)}  ${name}`);
console.log("the page's own most costly modules:");
for (const [name, total] of ranked(costs).filter(([n]) => n.startsWith("ui/")).slice(0, 10)) {
  console.log(`${mean(total)}  ${name}`);
}
