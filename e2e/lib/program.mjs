// Starts the test build under WebKitWebDriver and records the program's process id and exit status, so a
// test can kill it (as a crash does), see it end and read its status, and start it again over the same
// data folder (and keyring).
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { freshDataHome, launchApp, logPath, waitForFirstScript } from "./launcher.mjs";

export { isAlive } from "./session.mjs";

/**
 * Starts the program with `env` added to its environment and waits for the page's first script;
 * `dataHome` is kept as given (the caller removes it). Answers {driver, pid, status(), running(), close()}.
 */
export async function startProgram({ display, dataHome, env = {} }) {
  const app = await launchApp({ display, dataHome, env });
  const close = () => app.close({ keepData: true });
  try {
    await waitForFirstScript(app);
  } catch (error) {
    await close();
    throw error;
  }
  return { driver: app.driver, pid: app.pid, status: app.status, running: app.running, close };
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
