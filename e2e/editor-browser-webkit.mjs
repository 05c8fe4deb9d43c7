// The editor's typing scenario in WebKitGTK, the engine of the desktop program: the development page
// in WebKit's MiniBrowser, driven through WebKitWebDriver on an Xvfb display of its own.
// Writes {"passed":N,"failed":M} to the file given as the first argument.
import { spawn } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { serveDevPage } from "./editor-browser-page.mjs";
import { runTypingScenario, webDriverTypingDriver } from "./editor-typing-scenario.mjs";

const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const resultFile = process.argv[2];
let passed = 0;
let failed = 0;
const report = (name, ok, detail) => {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} webkit: ${name}${detail ? `: ${detail}` : ""}`);
};

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Xvfb picks a free display itself and writes its number to the descriptor given.
function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("Xvfb did not start")), 10000);
    xvfb.stdio[3].once("data", (data) => {
      clearTimeout(timer);
      resolve({ display: `:${String(data).trim()}`, stop: () => xvfb.kill() });
    });
    xvfb.once("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  const value = text ? JSON.parse(text).value : null;
  if (!response.ok) throw new Error(`${method} ${path}: ${value?.error ?? ""} ${value?.message ?? ""}`);
  return value;
}

async function waitForDriver(base) {
  for (let i = 0; i < 100; i++) {
    try {
      return await request(base, "GET", "/status");
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  throw new Error("WebKitWebDriver did not start");
}

const stops = [];
let session;
let base;
try {
  if (!existsSync(MINIBROWSER)) throw new Error(`${MINIBROWSER} is missing`);
  const served = await serveDevPage();
  stops.push(served.close);
  const { display, stop } = await startDisplay();
  stops.push(stop);
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=local"], {
    stdio: "ignore",
    env: { ...process.env, DISPLAY: display },
  });
  stops.push(() => driver.kill());
  base = `http://127.0.0.1:${port}`;
  await waitForDriver(base);
  const created = await request(base, "POST", "/session", {
    capabilities: {
      alwaysMatch: { browserName: "MiniBrowser", "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] } },
    },
  });
  session = created.sessionId;
  const command = (method, path, body) => request(base, method, `/session/${session}${path}`, body);
  await command("POST", "/url", { url: served.url });
  const until = Date.now() + 10000;
  while (!(await command("POST", "/execute/sync", { script: "return Boolean(document.querySelector('.cm-content'))", args: [] }))) {
    if (Date.now() > until) throw new Error("the editor did not appear");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const content = await command("POST", "/element", { using: "css selector", value: ".cm-content" });
  await command("POST", `/element/${Object.values(content)[0]}/click`, {});
  await runTypingScenario(webDriverTypingDriver(command), report);
} catch (error) {
  report("the editor page runs", false, String(error?.stack ?? error));
} finally {
  if (session) await request(base, "DELETE", `/session/${session}`).catch(() => {});
  for (const stop of stops.reverse()) await stop();
}

console.log(`webkit: ${passed} passed, ${failed} failed`);
if (resultFile) writeFileSync(resultFile, JSON.stringify({ passed, failed }) + "\n");
process.exit(failed > 0 ? 1 : 0);
