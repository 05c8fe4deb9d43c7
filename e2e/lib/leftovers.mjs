// After a suite: nothing it started may still run. Every process of the suite carries the suite's mark
// (QF_E2E_RUN in its environment, inherited by everything it starts, daemons included). This waits a
// while for them to end, then names and ends those left and counts one failure in the results file;
// a clean end counts one pass. The launcher does the same for each program it ends, with the program's
// own mark (QF_E2E_PROGRAM), while the suite's display still runs.
//   node e2e/lib/leftovers.mjs RESULTS.json
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";

const GRACE_MS = 15_000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return 0;
  }
}

/** This checker and the shells that run it carry the mark too. */
function ancestors() {
  const own = new Set();
  for (let pid = process.pid; pid > 1; pid = parentOf(pid)) own.add(pid);
  return own;
}

function marked(entry, own) {
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name) || own.has(Number(name))) continue;
    try {
      const environ = readFileSync(`/proc/${name}/environ`, "latin1").split("\0");
      if (!environ.includes(entry)) continue;
      const command = readFileSync(`/proc/${name}/cmdline`, "latin1").replaceAll("\0", " ").trim();
      found.push({ pid: Number(name), command });
    } catch {
      // ended meanwhile, or not ours to read
    }
  }
  return found;
}

/** The processes still carrying `variable`=`mark` once they had `graceMs` to end. */
export async function leftovers(mark, { graceMs = GRACE_MS, variable = "QF_E2E_RUN" } = {}) {
  const own = ancestors();
  const entry = `${variable}=${mark}`;
  const end = Date.now() + graceMs;
  let left = marked(entry, own);
  while (left.length > 0 && Date.now() < end) {
    await sleep(100);
    left = marked(entry, own);
  }
  return left;
}

/** Ends the processes `leftovers` found. */
export function endAll(left) {
  for (const { pid } of left) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [resultsFile] = process.argv.slice(2);
  const mark = process.env.QF_E2E_RUN;
  if (!mark) {
    console.error("leftovers: QF_E2E_RUN is not set");
    process.exit(2);
  }
  const left = await leftovers(mark);
  for (const { pid, command } of left) console.error(`FAIL left running after the suite: ${pid} ${command}`);
  endAll(left);
  if (left.length === 0) console.log("ok   nothing the suite started still runs");
  if (resultsFile && existsSync(resultsFile)) {
    let counts = { passed: 0, failed: 0 };
    try {
      counts = JSON.parse(readFileSync(resultsFile, "utf8"));
    } catch {
      counts.failed += 1;
    }
    if (left.length === 0) counts.passed += 1;
    else counts.failed += 1;
    writeFileSync(resultsFile, JSON.stringify(counts) + "\n");
  }
  process.exit(left.length === 0 ? 0 : 1);
}
