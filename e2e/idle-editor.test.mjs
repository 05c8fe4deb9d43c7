// An idle editor in the real program: with the editor focused and nothing typed, the page requests no
// frame, fires no timer, changes nothing in its document and runs no animation; only the engine's own
// caret blinks. Counted in the page over a quiet stretch (counts, not processor time), on the empty
// script the program starts with and on a three-page script opened through File › Open….
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { INSTALL_IDLE_COUNTERS, READ_IDLE_COUNTERS, RESET_IDLE_COUNTERS } from "../tools/bench/idle-activity.mjs";
import { generateLongScript } from "../tools/bench/editor-script.mjs";
import { launchApp, runOnDisplay, startDisplay, waitFor } from "./lib/launcher.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const EDITOR_VIEW = `document.querySelector(".cm-content")?.cmTile?.root?.view`;
// The page's own start-up work (the spelling engine loaded once the page is idle, the first update check
// 10 s after start) is over before the quiet stretch begins.
const SETTLE_MS = 13_000;
const QUIET_MS = 6_000;

describe("an idle, focused editor", { timeout: 180_000 }, () => {
  let x;
  let app;
  let work;
  const script = generateLongScript(5);

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "qf-idle-"));
    const path = join(work, "Three Pages.fountain");
    writeFileSync(path, script);
    const answers = join(work, "answers.jsonl");
    writeFileSync(answers, JSON.stringify({ answer: path, expect: "open" }) + "\n");
    x = await startDisplay();
    app = await launchApp({ display: x.display, env: { QF_TEST_DIALOGS: answers } });
    await app.driver.command("POST", "/window/rect", { width: 1280, height: 860 }).catch(() => {});
    await waitFor(() => app.driver.execute(`return Boolean(document.querySelector('[role="menubar"]') && ${EDITOR_VIEW})`), {
      timeoutMs: 30_000,
      what: "the workspace",
    });
    await app.driver.execute(INSTALL_IDLE_COUNTERS);
  });

  after(async () => {
    await app?.close();
    await x?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  // Focuses the editor (the pointer in the window gives it the X focus), lets the page settle, then
  // counts what it does while nothing happens.
  async function quietStretch(settleMs) {
    await runOnDisplay(x.display, "xdotool", ["mousemove", "640", "500"]);
    await waitFor(() => app.driver.execute(`const view = ${EDITOR_VIEW}; view.focus(); return document.hasFocus() && view.hasFocus;`), {
      timeoutMs: 10_000,
      what: "the editor to have the focus",
    });
    await sleep(settleMs);
    // A second stretch excuses a straggler of the start-up on a slow machine; what repeats shows in both.
    let counted;
    for (let stretch = 0; stretch < 2; stretch++) {
      await app.driver.execute(RESET_IDLE_COUNTERS);
      await sleep(QUIET_MS);
      counted = await app.driver.execute(READ_IDLE_COUNTERS);
      if (counted.frames + counted.timers + counted.intervals + counted.mutations + counted.animations.length === 0) break;
    }
    const caret = await app.driver.execute(`const view = ${EDITOR_VIEW}; const s = getSelection();
      return view.hasFocus && s.isCollapsed && view.contentDOM.contains(s.anchorNode);`);
    return { counted, caret };
  }

  for (const [name, open] of [
    ["on the empty script it starts with", false],
    ["on a three-page script just opened", true],
  ]) {
    it(`does nothing but blink its caret ${name}`, async () => {
      if (open) {
        await app.driver.execute(`
          const bar = document.querySelector('[role="menubar"]');
          [...bar.querySelectorAll('[aria-haspopup="menu"]')].find((b) => b.textContent === "File").click();
          [...bar.querySelectorAll("[data-menu-row]")].find((r) => r.querySelector(".writer-menu__label")?.textContent === "Open…").click();
          return true;`);
        await waitFor(() => app.driver.execute(`return ${EDITOR_VIEW}.state.doc.length === arguments[0] && document.querySelectorAll(".writer-scene-list li").length > 0`, [script.length]), {
          timeoutMs: 30_000,
          what: "the script and its scene list",
        });
      }
      const { counted, caret } = await quietStretch(open ? 5_000 : SETTLE_MS);
      const activity = { frames: counted.frames, timers: counted.timers, intervals: counted.intervals, mutations: counted.mutations, animations: counted.animations };
      assert.deepEqual(activity, { frames: 0, timers: 0, intervals: 0, mutations: 0, animations: [] },
        `the page worked while idle: ${JSON.stringify(counted.where)}`);
      assert.ok(caret, "the caret stands in the focused editor");
    });
  }
});
