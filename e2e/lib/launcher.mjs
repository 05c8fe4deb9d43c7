// Starts the test build of the program the way the end-to-end tests need it: an Xvfb display of
// its own, WebKitWebDriver on a free loopback port, a session bus of its own, a fresh XDG data folder
// per start, and the program's log file at hand.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { endAll, leftovers } from "./leftovers.mjs";
import { isAlive, sessionWrapper, spawnInSession } from "./session.mjs";
import { WebDriver } from "./webdriver.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const binary = resolve(root, "build/test/quillframe-writer");
export const distDir = resolve(root, "dist");
// The application name the program reports to WebDriver (its package name).
export const browserName = "quillframe-writer";
export const identifier = "com.quillframe.writer";
export const pageUrl = "quillframe://localhost/index.html";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

// An X server of our own; its display number is chosen by the server itself. `size` is the screen's
// "WIDTHxHEIGHT" (1920x1080 unless given).
export async function startDisplay({ size = "1920x1080" } = {}) {
  // -noreset: by default the server resets itself when its last client leaves, so a program started
  // again right after the previous one ended connects to a server in the middle of its reset.
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${size}x24`, "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((resolveDisplay, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error("Xvfb did not start")), 10000);
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) {
        clearTimeout(timer);
        resolveDisplay(`:${text.trim()}`);
      }
    });
    xvfb.once("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  return {
    display,
    stop: () => stopProcess(xvfb),
  };
}

export function stopProcess(child, signal = "SIGTERM") {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => {
    const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
    child.once("exit", () => {
      clearTimeout(timer);
      done();
    });
    child.kill(signal);
  });
}

export function freshDataHome() {
  return mkdtempSync(join(tmpdir(), "qf-e2e-"));
}

export function logPath(dataHome) {
  return join(dataHome, identifier, "logs", "quillframe-writer.log");
}

export function readLog(dataHome) {
  const path = logPath(dataHome);
  return existsSync(path) ? readFileSync(path, "utf8") : null;
}

// The environment the program starts in: the test display and private XDG folders.
export function programEnv(display, dataHome) {
  const env = { ...process.env, DISPLAY: display, XDG_DATA_HOME: dataHome, NO_AT_BRIDGE: "1" };
  env.XDG_CACHE_HOME = join(dataHome, ".cache");
  env.XDG_CONFIG_HOME = join(dataHome, ".config");
  // No shader cache: a web process still ending would be writing into the folder being removed.
  env.MESA_SHADER_CACHE_DISABLE = "true";
  delete env.WAYLAND_DISPLAY;
  return env;
}

// How long a start may take to open the program's window before it counts as failed: far above a slow
// start on a loaded machine (a few seconds), far below a wait for a session that cannot come.
export const START_BOUND_MS = 40_000;

// What a display or bus that the machine could not give in time looks like in what a start wrote.
const MACHINE_CAUSES = [/cannot open display/i, /maximum number of clients/i, /keyring not ready/];

// Starts WebKitWebDriver and, through it, the program under a session bus of its own (lib/session.mjs).
// Returns the session with the process details: `pid`, `status()` (null while it runs), `running()`;
// `close()` ends the session, the driver and the program. `dataHome` may be reused across starts (with
// its keyring). `env` adds to the program's environment (WebKitWebDriver passes its own on to the program);
// `program` is another build of the program to start (a benchmark compares two).
// A start whose program ends, or whose window has not opened within START_BOUND_MS, fails with what the
// program, the driver and the session wrapper wrote, and leaves nothing of it running. A start that failed
// for the machine's sake (no display connection, the keyring's bus late) is tried once more, and says so.
export async function launchApp(options) {
  try {
    return await launchOnce(options);
  } catch (error) {
    if (!error.machine) throw error;
    console.log(`launcher: ${error.message.split("\n")[0]}; the machine's, so trying once more`);
    return launchOnce(options);
  }
}

async function launchOnce({ display, dataHome, args = ["--automation"], env = {}, program = binary, keyring }) {
  if (!existsSync(program)) throw new Error(`${program} is missing: run scripts/build.sh test`);
  const ownData = dataHome === undefined;
  if (ownData) dataHome = freshDataHome();
  const wrapper = sessionWrapper(dataHome, { binary: program, dataHome, keyring });
  // Everything this start runs carries the mark, so its end can check that none of it stays behind.
  const mark = wrapper.dir;
  const port = await freePort();
  const driverProcess = spawnInSession(wrapper.dir, "WebKitWebDriver", [`--port=${port}`, "--host=local"], {
    env: { ...programEnv(display, dataHome), ...env, QF_E2E_PROGRAM: mark },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  driverProcess.stdout.on("data", (chunk) => (output += chunk));
  driverProcess.stderr.on("data", (chunk) => (output += chunk));
  const base = `http://127.0.0.1:${port}`;
  const started = Date.now();
  const deadline = started + START_BOUND_MS;

  // Ends everything the failed start left (the driver, its bus, the wrapper, the program, its keyring)
  // and throws what they wrote.
  const fail = async (reason) => {
    const pid = wrapper.pid();
    const error = new Error(`the program did not start: ${reason}\n${describeStart({ output, wrapper, dataHome })}`);
    error.machine = MACHINE_CAUSES.some((cause) => cause.test(output) || cause.test(wrapper.state()));
    error.mark = mark;
    await stopProcess(driverProcess);
    if (pid) await endProgram(pid);
    endAll(await leftovers(mark, { variable: "QF_E2E_PROGRAM", graceMs: 5000 }));
    if (ownData) rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    throw error;
  };

  for (;;) {
    try {
      const status = await WebDriver.request(base, "GET", "/status", undefined, AbortSignal.timeout(5000));
      if (status?.ready !== false) break;
    } catch {
      // not listening yet
    }
    if (driverProcess.exitCode !== null) return fail(`WebKitWebDriver ended with status ${driverProcess.exitCode}`);
    if (Date.now() > deadline) return fail(`WebKitWebDriver did not answer within ${START_BOUND_MS / 1000} s`);
    await sleep(50);
  }

  // The new session answers once the program's window is open; meanwhile the program, the driver and the
  // wrapper are watched, so a start that cannot come ends the wait at once.
  const cancel = new AbortController();
  const session = WebDriver.newSession(base, { browserName, binary: wrapper.path, args }, cancel.signal).then(
    (driver) => ({ driver }),
    (error) => ({ error }),
  );
  let watching = true;
  const watch = (async () => {
    for (; watching; await sleep(100)) {
      const reason = startStopped({ driverProcess, wrapper, deadline });
      if (reason) return { reason };
    }
    return {};
  })();
  const first = await Promise.race([session, watch]);
  watching = false;
  cancel.abort();
  if (first.reason || first.error) {
    // A program that ended has its status written once the wrapper has ended its keyring.
    const pid = wrapper.pid();
    if (pid && !isAlive(pid)) {
      await waitFor(() => wrapper.status() !== null, { timeoutMs: 5000, what: "the program's status" }).catch(() => undefined);
    }
    return fail(startStopped({ driverProcess, wrapper, deadline: Infinity }) ?? first.reason ?? first.error.message);
  }
  const { driver } = first;
  let pid;
  try {
    pid = await waitFor(() => wrapper.pid(), { what: "the program's process id" });
  } catch (error) {
    await driver.deleteSession();
    return fail(error.message);
  }
  return {
    driver,
    dataHome,
    pid,
    status: () => wrapper.status(),
    running: () => isAlive(pid),
    // The address of the program's session bus (its keyring's too).
    bus: () => wrapper.bus(),
    // Everything the driver and the program wrote on their standard output and error.
    output: () => output,
    log: () => readLog(dataHome),
    // What the program, the driver and the session wrapper wrote, for a test that fails after the start.
    describe: () => describeStart({ output, wrapper, dataHome }),
    async close({ keepData = false } = {}) {
      // A program that does not let its window go (a question it asks, a page that hangs) is ended below.
      await Promise.race([driver.deleteSession().catch(() => undefined), sleep(15_000)]);
      await stopProcess(driverProcess);
      await endProgram(pid);
      const left = await leftovers(mark, { variable: "QF_E2E_PROGRAM", graceMs: 10_000 });
      endAll(left);
      // The web process may still be writing its cache for a moment: retry a busy folder.
      if (!keepData) rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      if (left.length > 0) {
        throw new Error(`left running after the program ended: ${left.map((p) => `${p.pid} ${p.command}`).join("; ")}`);
      }
    },
  };
}

// Why a start that has not opened its window yet cannot do so any more, or null while it still can.
function startStopped({ driverProcess, wrapper, deadline }) {
  const status = wrapper.status();
  if (status !== null) return `the program ended with status ${status} before its window opened`;
  const pid = wrapper.pid();
  if (pid && !isAlive(pid)) return "the program's process ended before its window opened";
  if (driverProcess.exitCode !== null || driverProcess.signalCode !== null) {
    return `WebKitWebDriver ended (${driverProcess.exitCode ?? driverProcess.signalCode}) before the program's window opened`;
  }
  if (/session ended/.test(wrapper.state())) return "the session wrapper ended before the program's window opened";
  if (Date.now() > deadline) {
    return pid
      ? `the program's window did not open within ${START_BOUND_MS / 1000} s`
      : `the session wrapper did not start the program within ${START_BOUND_MS / 1000} s`;
  }
  return null;
}

const lastLines = (text, count) => text.split("\n").filter((line) => line.trim() !== "").slice(-count).join("\n");

// What the program and WebKitWebDriver wrote, the wrapper's steps and files, and the log's last lines.
function describeStart({ output, wrapper, dataHome }) {
  return [
    "--- the program and WebKitWebDriver wrote:",
    lastLines(output, 40) || "(nothing)",
    `--- the session wrapper (bus ${wrapper.bus() ?? "none"}, process id ${wrapper.pid() ?? "none"}, status ${wrapper.status() ?? "none"}):`,
    lastLines(wrapper.state(), 20) || "(no step recorded)",
    "--- the program's log, last lines:",
    lastLines(readLog(dataHome) ?? "", 20) || "(no log)",
  ].join("\n");
}

// Ends a program the session did not end: TERM, then KILL when it does not go within a few seconds.
async function endProgram(pid) {
  if (!isAlive(pid)) return;
  process.kill(pid, "SIGTERM");
  const gone = await waitFor(() => !isAlive(pid), { timeoutMs: 5000, what: "the program to end" }).catch(() => false);
  if (!gone && isAlive(pid)) process.kill(pid, "SIGKILL");
}

// Waits until `check` returns a truthy value (or throws after `timeoutMs`).
export async function waitFor(check, { timeoutMs = 5000, intervalMs = 50, what = "condition" } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(intervalMs);
  }
}

// Runs a command on the test display and gives its standard output. The UTF-8 locale keeps window titles
// ("• Untitled — QuillFrame Writer") and typed text intact.
export function runOnDisplay(display, command, args) {
  return new Promise((resolveRun, reject) => {
    const child = spawn(command, args, {
      env: { ...process.env, DISPLAY: display, LC_ALL: "C.UTF-8", LANG: "C.UTF-8" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    let err = "";
    child.stdout.on("data", (c) => (out += c));
    child.stderr.on("data", (c) => (err += c));
    child.once("error", reject);
    child.once("exit", (code) => (code === 0 ? resolveRun(out) : reject(new Error(`${command} ${args.join(" ")}: ${code} ${err}`))));
  });
}

// Waits until the page's first script has run in a started program; a page that does not get there
// fails with what the program, the driver and the wrapper wrote.
export async function waitForFirstScript(app) {
  try {
    await waitFor(() => app.driver.execute("return window.__qfFirstScriptAt ?? null"), {
      timeoutMs: START_BOUND_MS,
      what: "the page's first script",
    });
  } catch (error) {
    throw new Error(`${error.message}\n${app.describe()}`);
  }
}

// Starts the program, waits until the page's first script has run, runs `body(app)` and always
// ends the session (removing the data folder unless `closeOptions.keepData`).
export async function withApp(display, body, { closeOptions, ...options } = {}) {
  const app = await launchApp({ display, ...options });
  try {
    await waitForFirstScript(app);
    return await body(app);
  } finally {
    await app.close(closeOptions);
  }
}

// One line of the program's log: "[" date "][" time "][" target "][" level "] " message; the level is
// the first group.
export const logLinePattern = /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[[^\]\n]+\]\[(ERROR|WARN|INFO)\] .*$/;

// The log file's lines (none when it does not exist).
export function logLines(app) {
  return (app.log() ?? "").split("\n").filter((line) => line !== "");
}
