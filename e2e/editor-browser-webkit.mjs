// The editor's typing scenario in WebKitGTK, the engine of the desktop program: the development page
// in WebKit's MiniBrowser, driven through WebKitWebDriver on an Xvfb display of its own.
// Writes {"passed":N,"failed":M} to the file given as the first argument.
import { writeFileSync } from "node:fs";
import { openMiniBrowser, serveDevPage } from "./editor-browser-page.mjs";
import { startDisplay, waitFor } from "./lib/launcher.mjs";
import { runTypingScenario, webDriverTypingDriver } from "./editor-typing-scenario.mjs";

const resultFile = process.argv[2];
let passed = 0;
let failed = 0;
const report = (name, ok, detail) => {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} webkit: ${name}${detail ? `: ${detail}` : ""}`);
};

const stops = [];
try {
  const served = await serveDevPage();
  stops.push(served.close);
  const { display, stop } = await startDisplay();
  stops.push(stop);
  const browser = await openMiniBrowser(display, served.url);
  stops.push(browser.close);
  const { driver } = browser;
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
  for (const stop of stops.reverse()) await stop();
}

console.log(`webkit: ${passed} passed, ${failed} failed`);
if (resultFile) writeFileSync(resultFile, JSON.stringify({ passed, failed }) + "\n");
process.exit(failed > 0 ? 1 : 0);
