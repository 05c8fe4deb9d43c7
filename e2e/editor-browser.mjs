// Browser test of the screenplay editor: the development page in Chromium, typed into key by key.
// Writes {"passed":N,"failed":M} to the file given as the first argument.
import { writeFileSync } from "node:fs";
import { openEditorPage } from "./editor-browser-page.mjs";
import { runTypingScenario } from "./editor-typing-scenario.mjs";

const resultFile = process.argv[2];
let passed = 0;
let failed = 0;
const report = (name, ok, detail) => {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? `: ${detail}` : ""}`);
};

let session;
try {
  session = await openEditorPage();
  const { page } = session;
  await page.click(".cm-content");
  await runTypingScenario(
    {
      type: (text) => page.keyboard.type(text, { delay: 10 }),
      press: (key) => page.keyboard.press(key),
      evaluate: (expression) => page.evaluate(expression),
      pause: (ms) => page.waitForTimeout(ms),
    },
    report,
  );
} catch (error) {
  report("the editor page runs", false, String(error?.stack ?? error));
} finally {
  await session?.close();
}

console.log(`${passed} passed, ${failed} failed`);
if (resultFile) writeFileSync(resultFile, JSON.stringify({ passed, failed }) + "\n");
process.exit(failed > 0 ? 1 : 0);
