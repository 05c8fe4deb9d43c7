// The editor's typing scenario in WebKitGTK, the engine of the desktop program: the development page
// in WebKit's MiniBrowser, driven through WebKitWebDriver on an Xvfb display of its own.
// Writes {"passed":N,"failed":M} to the file given as the first argument.
import { spawn } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { serveDevPage } from "./editor-browser-page.mjs";
import { freePort, startDisplay, stopProcess, waitFor } from "./lib/launcher.mjs";
import { WebDriver } from "./lib/webdriver.mjs";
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

const stops = [];
let driver;
try {
  if (!existsSync(MINIBROWSER)) throw new Error(`${MINIBROWSER} is missing`);
  const served = await serveDevPage();
  stops.push(served.close);
  const { display, stop } = await startDisplay();
  stops.push(stop);
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=local"], {
    stdio: "ignore",
    env: { ...process.env, DISPLAY: display },
  });
  stops.push(() => stopProcess(driverProcess));
  const base = `http://127.0.0.1:${port}`;
  await waitFor(() => WebDriver.request(base, "GET", "/status").then(() => true, () => false), {
    timeoutMs: 10000,
    what: "WebKitWebDriver",
  });
  driver = await WebDriver.newSession(base, { browserName: "MiniBrowser", binary: MINIBROWSER, args: ["--automation"] });
  await driver.navigate(served.url);
  await waitFor(() => driver.execute("return Boolean(document.querySelector('.cm-content'))"), {
    timeoutMs: 10000,
    intervalMs: 100,
    what: "the editor",
  });
  const content = await driver.command("POST", "/element", { using: "css selector", value: ".cm-content" });
  await driver.command("POST", `/element/${Object.values(content)[0]}/click`, {});
  await runTypingScenario(webDriverTypingDriver((method, path, body) => driver.command(method, path, body)), report);
} catch (error) {
  report("the editor page runs", false, String(error?.stack ?? error));
} finally {
  if (driver) await driver.deleteSession().catch(() => {});
  for (const stop of stops.reverse()) await stop();
}

console.log(`webkit: ${passed} passed, ${failed} failed`);
if (resultFile) writeFileSync(resultFile, JSON.stringify({ passed, failed }) + "\n");
process.exit(failed > 0 ? 1 : 0);
