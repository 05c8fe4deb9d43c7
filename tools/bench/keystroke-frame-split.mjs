// Where a keystroke's frame goes in the real program (the test build under Xvfb, WebKitGTK, through
// WebKitWebDriver), on the generated 120-page script opened through File › Open… with the whole workspace
// showing: each key's time splits into the wait from the key to the browser's frame callback and the
// browser's own rendering of the frame (from the callback to the message posted in it, which runs after
// the frame's style, layout and paint, and after every task queued before it: work the page put off until
// the frame counts here too). Style sheets given on the command line are tried in the same
// program, in alternating rounds (the first, empty, is the page as built), so a CSS change (containment,
// a rule switched off) is measured before it is built in. Figures only; nothing is asserted.
// Usage: node tools/bench/keystroke-frame-split.mjs [--program PATH] [--keys N] [--rounds N] [CSS ...]
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { startDisplay } from "../../e2e/lib/launcher.mjs";
import { launchWithScriptOpened } from "./openedScript.mjs";
import { generateLongScript } from "./editor-script.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [value] = args.splice(at, 2).slice(1);
  return value;
};
const program = option("--program", undefined);
const keys = Number(option("--keys", 45));
const rounds = Number(option("--rounds", 4));
const variants = ["", ...args];

// Runs in the page: types `keys` characters per round and style sheet, 50 ms apart, at the end of an
// action line near the middle of the script; answers per style sheet the wait and render times in ms.
async function split(keys, variants, rounds) {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const view = document.querySelector(".cm-content").cmTile.root.view;
  view.focus();
  const lines = view.state.doc.toString().split("\n");
  let line = lines.findIndex((l, i) => i > lines.length / 2 && l.startsWith("The "));
  if (line < 0) line = Math.floor(lines.length / 2);
  view.dispatch({ selection: { anchor: view.state.doc.line(line + 1).to }, scrollIntoView: true });
  await sleep(1500);
  const style = document.createElement("style");
  document.head.appendChild(style);
  const out = variants.map(() => ({ wait: [], render: [] }));
  for (let round = 0; round < rounds; round++) {
    for (let v = 0; v < variants.length; v++) {
      style.textContent = variants[v];
      await sleep(600);
      for (let i = 0; i < keys; i++) {
        await sleep(50);
        const head = view.state.selection.main.head;
        const key = performance.now();
        view.dispatch({ changes: { from: head, insert: "a" }, selection: { anchor: head + 1 }, scrollIntoView: true, userEvent: "input.type" });
        const [callback, painted] = await new Promise((done) =>
          requestAnimationFrame(() => {
            const at = performance.now();
            const channel = new MessageChannel();
            channel.port1.onmessage = () => done([at, performance.now()]);
            channel.port2.postMessage(null);
          }),
        );
        // The first keys after a style sheet changes carry its restyle.
        if (i >= 5) {
          out[v].wait.push(callback - key);
          out[v].render.push(painted - callback);
        }
      }
    }
  }
  style.remove();
  return out;
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
  return `median ${at(0.5).toFixed(1)}  p95 ${at(0.95).toFixed(1)}  mean ${(values.reduce((a, b) => a + b, 0) / values.length).toFixed(2)}`;
};

const work = mkdtempSync(join(tmpdir(), "qf-frame-split-"));
const script = generateLongScript(205);
const scriptPath = join(work, "The Long Night.fountain");
writeFileSync(scriptPath, script);
const answers = join(work, "answers.jsonl");
writeFileSync(answers, JSON.stringify({ answer: scriptPath, expect: "open" }) + "\n");
const { display, stop } = await startDisplay();
try {
  console.log(`load average ${loadavg()[0].toFixed(1)}; ${rounds} rounds of ${keys} keys per style sheet`);
  const app = await launchWithScriptOpened({ display, program, answers, length: script.length });
  try {
    const scenes = await app.driver.execute(`return document.querySelectorAll(".writer-scene-list li").length`);
    await app.driver.setTimeouts({ script: 900000 });
    const result = await app.driver.executeAsync(
      `const done = arguments[arguments.length - 1];
       (${split})(arguments[0], arguments[1], arguments[2]).then(done, (error) => done({ error: String(error && error.stack || error) }));`,
      [keys, variants, rounds],
    );
    if (result?.error) throw new Error(result.error);
    console.log(`${scenes} scenes in the scene list`);
    result.forEach(({ wait, render }, v) => {
      console.log(`${v === 0 ? "as built" : `sheet ${v}: ${variants[v]}`}`);
      console.log(`  key to frame callback   ${stats(wait)} ms`);
      console.log(`  callback to after paint ${stats(render)} ms`);
      console.log(`  key to after paint      ${stats(wait.map((w, i) => w + render[i]))} ms`);
    });
  } finally {
    await app.close();
  }
} finally {
  await stop();
  rmSync(work, { recursive: true, force: true });
}
