// The recovery copy in the real program (WebKitGTK): a script of 1, 8 and 16 MiB - 4 KiB opened through
// File › Open…, one line put at its end (pasted: one change, the last key), and the time from that change
// to a copy on disk that holds the line (the data folder polled every 10 ms), quiet and beside one busy loop per processor. Figures only.
//   node tools/bench/recovery-copy-bench.mjs [--program PATH]... [--runs N]
// With several programs (an earlier build beside this one) each run measures them one after the other,
// under the same load. The copy is looked for in both layouts (recovery/ and the single recovery.json).
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { binary, identifier, startDisplay, waitFor, withApp } from "../../e2e/lib/launcher.mjs";
import { openThroughMenu, pasteAtEnd, writeLargeScript } from "../../e2e/lib/largeScript.mjs";
import { readRecoveryCopies } from "../../e2e/lib/recoveryCopies.mjs";
import { scriptedDialogs } from "../../e2e/lib/scriptedDialogs.mjs";
import { programArguments } from "./programArguments.mjs";

const MiB = 1024 * 1024;
const SIZES = [1 * MiB, 8 * MiB, 16 * MiB - 4096];
const GUARD_MS = 120_000;

const { programs, runs } = programArguments();

async function withBusyLoops(busy, body) {
  const loops = busy ? cpus().map(() => spawn(process.execPath, ["-e", "for(;;){}"], { stdio: "ignore" })) : [];
  try {
    return await body();
  } finally {
    for (const loop of loops) loop.kill("SIGKILL");
  }
}

/** Milliseconds from the last key to a copy holding the line; null when none came within the guard. */
async function lastKeyToCopy(display, work, program, bytes, run) {
  const name = `r${run}-${bytes}`;
  const path = join(work, `${name}.fountain`);
  writeLargeScript(path, bytes);
  const dialogs = scriptedDialogs(work, name);
  const line = `THE LINE OF RUN ${run} AT ${bytes}`;
  return withApp(
    display,
    async (app) => {
      await openThroughMenu(app, dialogs, path, bytes, GUARD_MS * 3);
      await pasteAtEnd(app, `\n${line}\n`);
      const typed = Date.now();
      const data = join(app.dataHome, identifier);
      try {
        await waitFor(() => readRecoveryCopies(data).some((r) => r.contents.includes(line)), {
          timeoutMs: GUARD_MS,
          intervalMs: 10,
          what: "the copy",
        });
        return Date.now() - typed;
      } catch {
        return null;
      }
    },
    { env: dialogs.env, program },
  );
}

const display = await startDisplay();
const work = mkdtempSync(join(tmpdir(), "qf-recovery-bench-"));
try {
  for (const busy of [false, true]) {
    console.log(`\n== last key to recovery copy on disk, ${busy ? "beside busy loops" : "quiet"} (load ${loadavg()[0].toFixed(1)}) ==`);
    for (const bytes of SIZES) {
      for (const program of programs) {
        const times = [];
        for (let run = 0; run < runs; run++) {
          times.push(await withBusyLoops(busy, () => lastKeyToCopy(display.display, work, program, bytes, run)));
        }
        const shown = times.map((t) => (t === null ? `none in ${GUARD_MS / 1000} s` : `${(t / 1000).toFixed(2)} s`)).join(", ");
        console.log(`${(bytes / MiB).toFixed(2).padStart(6)} MiB  ${program === binary ? "this build" : program}: ${shown}`);
      }
    }
  }
} finally {
  await display.stop();
  rmSync(work, { recursive: true, force: true });
}
