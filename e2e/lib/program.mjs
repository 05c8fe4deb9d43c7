// Starts the test build under WebKitWebDriver through a small wrapper that records the program's process
// id and exit status, so a test can kill it (as a crash does), see it end and read its status, and start
// it again over the same data folder.
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { binary, browserName, freePort, freshDataHome, logPath, programEnv, stopProcess, waitFor } from "./launcher.mjs";
import { WebDriver } from "./webdriver.mjs";

export const isAlive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

function writeWrapper(dir) {
  const path = join(dir, "run-program.sh");
  writeFileSync(
    path,
    `#!/bin/sh
"${binary}" "$@" &
child=$!
echo $child > "${dir}/pid"
trap 'kill -TERM $child 2>/dev/null' TERM INT
wait $child
status=$?
echo $status > "${dir}/status"
exit $status
`,
  );
  chmodSync(path, 0o755);
  return path;
}

/**
 * Starts the program with `env` added to its environment; `dataHome` is kept as given (the caller
 * removes it). Answers {driver, pid, status(), running(), close()}.
 */
export async function startProgram({ display, dataHome, env = {} }) {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run scripts/build.sh test`);
  const runDir = mkdtempSync(join(dataHome, "run-"));
  mkdirSync(runDir, { recursive: true });
  const wrapper = writeWrapper(runDir);
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=local"], {
    env: { ...programEnv(display, dataHome), ...env },
    stdio: ["ignore", "ignore", "ignore"],
  });
  const base = `http://127.0.0.1:${port}`;
  try {
    await waitFor(() => WebDriver.request(base, "GET", "/status").then(() => true, () => false), {
      what: "WebKitWebDriver",
    });
    const driver = await WebDriver.newSession(base, { browserName, binary: wrapper, args: ["--automation"] });
    const pid = Number(readFileSync(join(runDir, "pid"), "utf8"));
    await waitFor(() => driver.execute("return window.__qfFirstScriptAt ?? null"), {
      timeoutMs: 15000,
      what: "the page's first script",
    });
    const statusFile = join(runDir, "status");
    return {
      driver,
      pid,
      status: () => (existsSync(statusFile) ? Number(readFileSync(statusFile, "utf8")) : null),
      running: () => isAlive(pid),
      async close() {
        await driver.deleteSession().catch(() => undefined);
        await stopProcess(driverProcess);
        if (isAlive(pid)) process.kill(pid, "SIGKILL");
      },
    };
  } catch (error) {
    await stopProcess(driverProcess);
    throw error;
  }
}

/**
 * Starts the program with a fresh data folder (removed on close). Beside startProgram's fields:
 * `dataHome`, `log()` (the log file's text, or null) and `call(command, body, headers)`, which sends
 * one command from the page with a plain fetch and answers its reply body, e.g. {ok: ...}.
 */
export async function launchProgram({ display, env = {} }) {
  const dataHome = freshDataHome();
  let program;
  try {
    program = await startProgram({ display, dataHome, env });
  } catch (error) {
    rmSync(dataHome, { recursive: true, force: true });
    throw error;
  }
  const { driver } = program;
  return {
    ...program,
    dataHome,
    log: () => (existsSync(logPath(dataHome)) ? readFileSync(logPath(dataHome), "utf8") : null),
    call: (command, body = "{}", headers = { "content-type": "application/json" }) =>
      driver.executeAsync(
        `const [command, body, headers, done] = arguments;
         fetch('/__ipc/' + encodeURIComponent(command), {method: 'POST', headers, body})
           .then(r => r.json()).then(done, e => done({fetchFailed: String(e)}));`,
        [command, body, headers],
      ),
    async close() {
      await program.close();
      rmSync(dataHome, { recursive: true, force: true });
    },
  };
}

// A value of the process's /proc status in KiB (VmRSS, VmHWM, ...).
export function statusKiB(pid, key) {
  return Number(new RegExp(`^${key}:\\s+(\\d+) kB`, "m").exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
}

// Starts counting the process's peak resident memory (VmHWM) afresh from now.
export function resetPeakMemory(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, "5");
}
