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

// What only a real style engine shows: the screenplay columns and fit width.
const SAMPLE = "INT. HOUSE - DAY\n\nJOHN\n(beat)\nHello there.\n\nCUT TO:";
const geometry = () => {
  const line = (cls) => document.querySelector(`.cm-line.${cls}`);
  const content = document.querySelector(".cm-content");
  const padding = parseFloat(getComputedStyle(content).paddingLeft) * 2;
  const width = content.clientWidth - padding;
  const left = (cls) => parseFloat(getComputedStyle(line(cls)).paddingLeft) / width;
  return {
    fontSize: parseFloat(getComputedStyle(document.querySelector(".cm-scroller")).fontSize),
    shellWidth: document.querySelector(".writer-cm6-shell").clientWidth,
    dialogueLeft: left("cm-dialogue"),
    characterLeft: left("cm-character"),
    transitionAlign: getComputedStyle(line("cm-transition")).textAlign,
  };
};
for (const [query, name, expect] of [
  ["", "screenplay layout places cues, dialogue and transitions in their columns", (g) =>
    Math.abs(g.dialogueLeft - 1 / 6) < 0.01 && Math.abs(g.characterLeft - 22 / 60) < 0.01 && g.transitionAlign === "right"],
  // (100cqi - 2 x 1.5rem padding - 1rem) / (60 x 0.6 + 3 for the scene-number gutter + 1.1 for the place
  // the spelling marks' gutter keeps), within 0.95rem..2rem
  ["?fit", "fit width scales the font so 60 columns fill the window", (g) =>
    Math.abs(g.fontSize - Math.min(32, Math.max(15.2, (g.shellWidth - 64) / 40.1))) < 0.5],
  ["?layout=off", "without screenplay layout every line starts at the margin", (g) => g.dialogueLeft === 0 && g.characterLeft === 0],
]) {
  let page;
  try {
    page = await openEditorPage({ query });
    await page.page.evaluate((text) => window.__qfEditor.replaceDocument(text, 0), SAMPLE);
    await page.page.waitForSelector(".cm-line.cm-dialogue");
    const g = await page.page.evaluate(geometry);
    const ok = expect(g);
    report(name, ok, ok ? "" : JSON.stringify(g));
  } catch (error) {
    report(name, false, String(error?.stack ?? error));
  } finally {
    await page?.close();
  }
}

console.log(`${passed} passed, ${failed} failed`);
if (resultFile) writeFileSync(resultFile, JSON.stringify({ passed, failed }) + "\n");
process.exit(failed > 0 ? 1 : 0);
