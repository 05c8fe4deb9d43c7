// The writer's main road scenarios (ui/session/scenarios/writerScenarios.ts) against the real test build:
// WebDriver types into the editor and reads the page, xdotool and xprop press native keys and read the
// window's title, scripted native dialogs answer the questions (or, with `nativeMessages`, real GTK
// message dialogs are answered with xdotool), kill -9 ends the program as a crash does, and a start
// after that reuses the same data folder.
import { appendFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshDataHome, identifier, logPath, runOnDisplay, waitFor } from "./launcher.mjs";
import { isAlive, startProgram } from "./program.mjs";
import { recoveryCopyFiles } from "./recoveryCopies.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The confirming button of each question the page asks; every other label is the cancelling one.
const CONFIRMING_LABELS = new Set(["Discard changes", "Replace with mine", "Discard"]);

// Counts the page's calls to the native core and records its questions and the events it receives,
// so that the driver can wait until the page has finished what a key started.
const PROBE = `if (!window.__qfProbe) {
  const probe = window.__qfProbe = { inFlight: 0, inFlightMessages: 0, lastActivity: Date.now(), messages: [], events: [] };
  const realFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = String(typeof input === "string" ? input : input.url);
    const at = url.indexOf("/__ipc/");
    if (at < 0) return realFetch(input, init);
    const command = decodeURIComponent(url.slice(at + 7));
    const message = command === "plugin:dialog|message";
    if (message) { try { probe.messages.push(JSON.parse(init.body)); } catch (e) { probe.messages.push({}); } }
    probe.inFlight++; if (message) probe.inFlightMessages++;
    probe.lastActivity = Date.now();
    return realFetch(input, init).finally(() => {
      probe.inFlight--; if (message) probe.inFlightMessages--;
      probe.lastActivity = Date.now();
    });
  };
  const deliver = window.__quillframeEvent;
  window.__quillframeEvent = (name, payload) => { probe.events.push(name); probe.lastActivity = Date.now(); return deliver(name, payload); };
}
return true;`;

const EDITOR_VIEW = `const content = document.querySelector(".cm-content");
const view = content && content.cmTile && content.cmTile.root && content.cmTile.root.view;`;

const CHORD_KEYS = {
  "Control+N": "ctrl+n",
  "Control+O": "ctrl+o",
  "Control+S": "ctrl+s",
  "Control+Shift+S": "ctrl+shift+s",
  "Control+Q": "ctrl+q",
};

function answerLine(answer) {
  if ("savePath" in answer) return { expect: "save", answer: answer.savePath };
  if ("openPath" in answer) return { expect: "open", answer: answer.openPath };
  if ("escape" in answer) return { expect: "message", answer: null };
  return { expect: "message", answer: CONFIRMING_LABELS.has(answer.button) };
}

/**
 * A `WriterDriver` over the real program on `display`. Call `dispose()` at the end. `env` adds to the
 * program's environment at every start.
 */
export function createProgramDriver(display, { nativeMessages = false, env: extraEnv = {} } = {}) {
  const dataHome = freshDataHome();
  const scripts = join(dataHome, "scripts");
  mkdirSync(scripts);
  let program = null;
  let starts = 0;
  let answersFile = null;
  let transcriptFile = null;
  let pending = [];

  const page = () => {
    if (!program) throw new Error("the program is not running");
    return program.driver;
  };
  const running = () => program !== null && program.running();

  // Waits until no call of the page to the native core is outstanding and none came for `quietMs`.
  async function settle(quietMs = 400) {
    if (!running()) return;
    await waitFor(
      async () => {
        if (!running()) return true;
        const state = await page()
          .execute("const p = window.__qfProbe; return p ? [p.inFlight - (arguments[0] ? p.inFlightMessages : 0), Date.now() - p.lastActivity] : [0, 1e9]", [nativeMessages])
          .catch(() => [0, 1e9]);
        return state[0] === 0 && state[1] >= quietMs;
      },
      { timeoutMs: 15000, what: "the page to finish its calls" },
    );
  }

  async function mainWindow() {
    const ids = await waitFor(
      async () => (await runOnDisplay(display, "xdotool", ["search", "--onlyvisible", "--name", "QuillFrame Writer$"]).catch(() => "")).trim(),
      { what: "the main window" },
    );
    return ids.split("\n")[0];
  }

  async function nativeTitle() {
    const id = await mainWindow();
    const out = await runOnDisplay(display, "xprop", ["-id", id, "_NET_WM_NAME"]);
    const m = /= "(.*)"\s*$/.exec(out);
    return m ? m[1].replace(/\\(.)/g, "$1") : null;
  }

  async function pressNative(key) {
    await mainWindow();
    // Native keys go to the window under the pointer: the main window sits at the top left, a
    // dialog over its middle, so the pointer stays near the main window's left edge.
    await runOnDisplay(display, "xdotool", ["mousemove", "60", "500"]);
    await runOnDisplay(display, "xdotool", ["key", key]);
  }

  async function closeProgram() {
    if (!program) return;
    const p = program;
    program = null;
    await p.close();
  }

  const driver = {
    dataHome,
    /** The WebDriver session of the running program. */
    webDriver: () => page(),
    async start() {
      await closeProgram();
      starts++;
      answersFile = join(dataHome, `dialogs-${starts}.jsonl`);
      transcriptFile = join(dataHome, `shown-${starts}.jsonl`);
      writeFileSync(answersFile, pending.map((l) => JSON.stringify(l) + "\n").join(""));
      writeFileSync(transcriptFile, "");
      pending = [];
      const env = {
        ...extraEnv,
        ...(nativeMessages ? {} : { QF_TEST_DIALOGS: answersFile, QF_TEST_DIALOG_LOG: transcriptFile }),
      };
      program = await startProgram({ display, dataHome, env });
      await page().execute(PROBE);
      await waitFor(async () => ((await nativeTitle().catch(() => null)) ?? "").endsWith(" \u2014 QuillFrame Writer"), {
        timeoutMs: 10000,
        what: "the script's title",
      });
      await settle(600);
    },
    async kill() {
      if (program && isAlive(program.pid)) {
        process.kill(program.pid, "SIGKILL");
        await waitFor(() => !isAlive(program.pid), { what: "the program to die" });
      }
      await closeProgram();
    },
    async windowTitle() {
      await settle();
      const expected = await page().execute("return document.title");
      let title = null;
      await waitFor(
        async () => {
          title = await nativeTitle();
          return title === expected;
        },
        { timeoutMs: 5000, what: `the window title ${JSON.stringify(expected)}` },
      ).catch(() => undefined);
      return title;
    },
    async typeText(text) {
      // The cursor goes to the end of the script first.
      await page().execute(`${EDITOR_VIEW} view.focus(); view.dispatch({ selection: { anchor: view.state.doc.length } }); return true;`);
      if (!text.includes("\n")) {
        const { ELEMENT, ...rest } = await page().command("POST", "/element", { using: "css selector", value: ".cm-content" });
        const id = ELEMENT ?? Object.values(rest)[0];
        await page().command("POST", `/element/${id}/value`, { text });
      } else {
        // Several lines arrive as a paste: typed line by line, the screenplay typing aids would
        // add blank lines and change what the scenario expects.
        const pasted = await page().execute(
          `${EDITOR_VIEW} const before = view.state.doc.length;
           const data = new DataTransfer(); data.setData("text/plain", arguments[0]);
           content.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
           return view.state.doc.length - before;`,
          [text],
        );
        if (pasted !== text.length) throw new Error(`the paste inserted ${pasted} characters of ${text.length}`);
      }
      await settle();
    },
    async editorText() {
      await settle();
      return page().execute(`${EDITOR_VIEW} return view.state.doc.toString();`);
    },
    async pressKeys(chord) {
      const [before, asking] = await page().execute("const p = window.__qfProbe; return [p.events.length, p.inFlightMessages]");
      await pressNative(CHORD_KEYS[chord]);
      // The menu's accelerator reaches the page as an event; wait for it (or for the end). While a
      // native message dialog is open it holds the keyboard, and the key never reaches the window.
      if (chord === "Control+Q" && !(nativeMessages && asking > 0)) {
        await waitFor(async () => !running() || (await page().execute("return window.__qfProbe.events.length").catch(() => before)) > before, {
          what: "the quit request to reach the page",
        });
      }
      await sleep(150);
      await settle();
    },
    async requestWindowClose() {
      // File > Close Window: the same close request the window manager's close button sends.
      await pressNative("F10");
      await sleep(200);
      await runOnDisplay(display, "xdotool", ["key", "Down"]);
      await sleep(200);
      await runOnDisplay(display, "xdotool", ["key", "Return"]);
      await sleep(300);
      await settle();
      if (running()) await sleep(500);
    },
    async scriptDialogs(...answers) {
      const lines = answers.map(answerLine);
      if (program && answersFile) appendFileSync(answersFile, lines.map((l) => JSON.stringify(l) + "\n").join(""));
      else pending.push(...lines);
    },
    async answerOpenDialog(answer) {
      if (!nativeMessages) throw new Error("answerOpenDialog needs a driver with native message dialogs");
      const messages = await page().execute("return window.__qfProbe.messages");
      const last = messages[messages.length - 1];
      const title = last?.title;
      const ids = (await runOnDisplay(display, "xdotool", ["search", "--onlyvisible", "--name", `^${title}$`]).catch(() => "")).trim().split("\n").filter(Boolean);
      if (ids.length !== 1) throw new Error(`expected one open dialog named ${title}, found ${ids.length}`);
      const geometry = await runOnDisplay(display, "xdotool", ["getwindowgeometry", "--shell", ids[0]]);
      const g = Object.fromEntries(geometry.trim().split("\n").map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
      if ("escape" in answer) {
        await runOnDisplay(display, "xdotool", ["mousemove", String(g.X + g.WIDTH / 2), String(g.Y + g.HEIGHT / 2)]);
        await runOnDisplay(display, "xdotool", ["key", "Escape"]);
      } else {
        // The two buttons share the dialog's bottom row: the cancelling one on the left, the
        // confirming one on the right.
        const right = CONFIRMING_LABELS.has(answer.button);
        const x = g.X + (right ? (g.WIDTH * 3) / 4 : g.WIDTH / 4);
        const y = g.Y + g.HEIGHT - 22;
        await runOnDisplay(display, "xdotool", ["mousemove", String(Math.round(x)), String(Math.round(y))]);
        await sleep(100);
        await runOnDisplay(display, "xdotool", ["click", "1"]);
      }
      await waitFor(
        async () => (await runOnDisplay(display, "xdotool", ["search", "--onlyvisible", "--name", `^${title}$`]).catch(() => "")).trim() === "",
        { what: "the dialog to close" },
      );
      await sleep(300);
      await settle();
    },
    async dialogsShown() {
      await settle();
      if (nativeMessages) {
        const messages = program ? await page().execute("return window.__qfProbe.messages") : [];
        return messages.map((m) => ({ kind: "message", title: m.title, text: m.message, buttons: [m.okLabel, m.cancelLabel] }));
      }
      if (!transcriptFile || !existsSync(transcriptFile)) return [];
      return readFileSync(transcriptFile, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((l) => JSON.parse(l))
        .map((d) =>
          d.dialog === "message"
            ? { kind: "message", title: d.title, text: d.text, buttons: [d.okLabel, d.cancelLabel] }
            : d.dialog === "save"
              ? { kind: "save", suggestedName: d.suggestedName }
              : { kind: "open" },
        );
    },
    async readFile(path) {
      await settle();
      return existsSync(path) ? readFileSync(path, "utf8") : null;
    },
    async writeFileOutside(path, contents) {
      writeFileSync(path, contents);
    },
    async recoveryExists() {
      await settle();
      return recoveryCopyFiles(join(dataHome, identifier)).length > 0;
    },
    wait: (ms) => sleep(ms),
    async exitStatus() {
      if (!program) return null;
      const p = program;
      await waitFor(() => p.status() !== null, { timeoutMs: 10000, what: "the program to end" }).catch(() => undefined);
      return p.status();
    },
    async isRunning() {
      await settle();
      return running();
    },
    async consoleWarn(message) {
      await page().execute("console.warn(arguments[0]); return true;", [message]);
      await settle();
    },
    async logLines() {
      const path = logPath(dataHome);
      const text = existsSync(path) ? readFileSync(path, "utf8") : "";
      return text
        .split("\n")
        .map((line) => /^\[[^\]]*\]\[[^\]]*\]\[webview[^\]]*\]\[(WARN|ERROR)\] (.*)$/.exec(line))
        .filter(Boolean)
        .map((m) => ({ level: m[1] === "WARN" ? "warn" : "error", message: m[2] }));
    },
    scriptPath: (name) => join(scripts, name),
    async dispose() {
      await closeProgram();
      rmSync(dataHome, { recursive: true, force: true });
    },
  };
  return driver;
}
