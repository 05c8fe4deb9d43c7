// The end-to-end harness itself: every program runs under a session bus of its own with the data
// folder's keyring, and a check finds whatever a test leaves running.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { freshDataHome, launchApp, startDisplay } from "./lib/launcher.mjs";
import { endAll, leftovers } from "./lib/leftovers.mjs";
import { sessionWrapper } from "./lib/session.mjs";

// Runs `sh -c script` the way the program is run; answers its output and exit status.
function runInSession(dataHome, script, env = {}) {
  const wrapper = sessionWrapper(dataHome, { binary: "sh", dataHome });
  const child = spawn(wrapper.path, ["-c", script], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let out = "";
  let err = "";
  child.stdout.on("data", (c) => (out += c));
  child.stderr.on("data", (c) => (err += c));
  return new Promise((done) => child.once("exit", (code) => done({ code, out, err, status: wrapper.status() })));
}

describe("program sessions", () => {
  it("keep the data folder's keyring, unlocked with the same password, across restarts", async () => {
    const dataHome = freshDataHome();
    const other = freshDataHome();
    try {
      const stored = await runInSession(dataHome, "printf kept-secret | secret-tool store --label=e2e service qf-e2e");
      assert.equal(stored.code, 0, stored.err);
      const again = await runInSession(dataHome, "secret-tool lookup service qf-e2e");
      assert.equal(again.out, "kept-secret");
      const elsewhere = await runInSession(other, "secret-tool lookup service qf-e2e");
      assert.equal(elsewhere.out, "");
    } finally {
      rmSync(dataHome, { recursive: true, force: true });
      rmSync(other, { recursive: true, force: true });
    }
  });

  it("run on a bus of their own that ends with them, and record the exit status", async () => {
    const dataHome = freshDataHome();
    const mark = `harness-${process.pid}-${Date.now()}`;
    try {
      const run = await runInSession(dataHome, 'echo "$DBUS_SESSION_BUS_ADDRESS"; exit 7', { QF_E2E_PROGRAM: mark });
      assert.match(run.out, /^unix:/);
      assert.equal(run.code, 7);
      assert.equal(run.status, 7);
      assert.deepEqual(await leftovers(mark, { variable: "QF_E2E_PROGRAM", graceMs: 5000 }), []);
    } finally {
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  it("the check names a process a test left running", async () => {
    const dir = mkdtempSync(join(tmpdir(), "qf-e2e-"));
    const mark = `harness-left-${process.pid}-${Date.now()}`;
    try {
      const child = spawn("sleep", ["300"], { env: { ...process.env, QF_E2E_PROGRAM: mark }, stdio: "ignore", detached: true });
      child.unref();
      const left = await leftovers(mark, { variable: "QF_E2E_PROGRAM", graceMs: 300 });
      assert.deepEqual(left.map((p) => [p.pid, p.command]), [[child.pid, "sleep 300"]]);
      endAll(left);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

// Stand-ins for the program: one that gives up at once, one that never opens its window.
describe("a start that cannot come", () => {
  let x;
  let dir;
  before(async () => {
    x = await startDisplay();
    dir = mkdtempSync(join(tmpdir(), "qf-e2e-stand-in-"));
  });
  after(async () => {
    await x?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  const standIn = (name, body) => {
    const path = join(dir, name);
    writeFileSync(path, `#!/bin/sh\n${body}\n`);
    chmodSync(path, 0o755);
    return path;
  };

  // The hang guard is a minute; the launcher's own bound for a window sits well inside it.
  for (const [what, body, reason] of [
    ["a program that exits at once", 'echo "stand-in: the screen is made of cheese" >&2; exit 3', /ended with status 3/],
    ["a program that never opens its window", 'echo "stand-in: waiting for a window that never comes" >&2; exec sleep 600', /did not open within/],
  ]) {
    it(`fails with the program's own words: ${what}`, { timeout: 60_000 }, async () => {
      const words = /stand-in: [^"]+/.exec(body)[0];
      const error = await launchApp({ display: x.display, program: standIn(`${what.replaceAll(" ", "-")}.sh`, body) }).then(
        () => assert.fail("the start succeeded"),
        (e) => e,
      );
      assert.match(error.message, reason);
      assert.ok(error.message.includes(words), error.message);
      assert.match(error.message, /program started: \d+/);
      // Nothing of the failed start runs on: the driver, its bus, the wrapper, the program, the keyring.
      assert.deepEqual(await leftovers(error.mark, { variable: "QF_E2E_PROGRAM", graceMs: 0 }), []);
    });
  }
});
