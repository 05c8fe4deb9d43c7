// The README's run command: it installs what is missing, builds the release program and opens its window.
// On a machine that already has the packages the install step finds nothing to do.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, rmSync } from "node:fs";
import { resolve } from "node:path";
import { after, before, it } from "node:test";
import { freshDataHome, logPath, programEnv, runOnDisplay, startDisplay, stopProcess, waitFor } from "./lib/launcher.mjs";
import { isAlive, sessionWrapper } from "./lib/session.mjs";

const root = resolve(import.meta.dirname, "..");
let x;
before(async () => {
  x = await startDisplay();
});
after(async () => {
  await x?.stop();
});

it("scripts/run.sh builds the release program and opens the window with the page", async () => {
  const dataHome = freshDataHome();
  // Under a session bus of its own, like every program the tests start; the script ends up as the program.
  const session = sessionWrapper(dataHome, { binary: "bash", dataHome });
  const run = spawn(session.path, ["scripts/run.sh"], {
    cwd: root,
    env: programEnv(x.display, dataHome),
    stdio: ["ignore", "pipe", "pipe"],
    detached: true,
  });
  let output = "";
  run.stdout.on("data", (c) => (output += c));
  run.stderr.on("data", (c) => (output += c));
  try {
    const window = await waitFor(
      // The page renames the window per document ("Untitled — QuillFrame Writer"), so match the ending.
      async () =>
        (await runOnDisplay(x.display, "xdotool", ["search", "--name", "QuillFrame Writer$"]).catch(() => "")).trim() ||
        null,
      { timeoutMs: 600_000, intervalMs: 500, what: "the main window" },
    ).catch((error) => {
      throw new Error(`${error.message}\n${output.slice(-4000)}`);
    });
    assert.ok(window);
    assert.ok(existsSync(logPath(dataHome)), "the log file exists");
    assert.equal(run.exitCode, null, "the program keeps running");
  } finally {
    // The script execs the program: ending it ends the bus too; ending the process group ends any step
    // of the script still running.
    const pid = session.pid();
    if (pid && isAlive(pid)) process.kill(pid, "SIGTERM");
    await stopProcess(run);
    try {
      process.kill(-run.pid, "SIGTERM");
    } catch {}
    rmSync(dataHome, { recursive: true, force: true });
  }
});
