// The largest script the program opens, in the real program (WebKitGTK): 16 MB of ordinary script text,
// made at bench time, opened through File › Open…. Prints the open (to the text in the editor), a
// keystroke's frame (median and the slowest of 20 keys), the page's answer to a call while it takes the
// script in, Save, Save As and Quit, and the web process's peak memory above its start beside the text's
// size. The open is followed from inside the page too: when the editor first paints the script's text, and
// the longest time the page did not answer (its timers late) in the 10 s after the menu was chosen.
// Figures only.
//   node tools/bench/large-script-bench.mjs [--program PATH]... [--runs N]
// With several programs (another build of the program, say an earlier one, beside this one) each run starts
// them one after the other, so both are measured under the same load.
import { existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { binary, startDisplay, waitFor, withApp } from "../../e2e/lib/launcher.mjs";
import { webProcessOf } from "../../e2e/lib/hostileImports.mjs";
import { EDITOR_VIEW, openThroughMenu, pageState, pressQuit, writeLargeScript } from "../../e2e/lib/largeScript.mjs";
import { resetPeakMemory, statusKiB } from "../../e2e/lib/program.mjs";
import { scriptedDialogs } from "../../e2e/lib/scriptedDialogs.mjs";
import { programArguments } from "./programArguments.mjs";
import { chooseMenu } from "../../e2e/lib/writerMenus.mjs";

// Room under the limit for the keys typed, so that the save writes.
const BYTES = 16 * 1024 * 1024 - 4096;
const GUARD_MS = 600_000;
const KEYS = 20;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (kib) => Math.round(kib / 1024);
const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;

const { programs, runs } = programArguments();

// Put into the page before the open: a timer every 10 ms notes each gap of over 50 ms (the page held by
// work), and each frame looks whether the editor holds the whole script with its first line drawn.
const OPEN_PROBE = `
  const bytes = arguments[0];
  const probe = (window.__qfOpenProbe = { blocks: [], painted: null });
  const clock = () => performance.timeOrigin + performance.now();
  let last = clock();
  const tick = () => {
    const now = clock();
    if (now - last > 50) probe.blocks.push([last, now - last]);
    last = now;
    if (!probe.stopped) setTimeout(tick, 10);
  };
  setTimeout(tick, 10);
  const frame = () => {
    const content = document.querySelector(".cm-content");
    const view = content?.cmTile?.root?.view;
    if (view && view.state.doc.length === bytes && content.querySelector(".cm-line")?.textContent) probe.painted = clock();
    else requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  return true;`;

const work = mkdtempSync(join(tmpdir(), "qf-large-script-bench-"));
const x = await startDisplay();
try {
  const path = join(work, "largest.fountain");
  for (let run = 1; run <= runs; run++) {
    for (const program of programs) {
      writeLargeScript(path, BYTES);
      rmSync(join(work, "largest copy.fountain"), { force: true });
      console.log(`run ${run}, ${program}`);
      // A build that fails a step (a page held past the driver's patience) leaves the others measured.
      await measure(program).catch((error) => console.log(`  failed: ${String(error.message ?? error).split("\n")[0]}`));
    }
  }
} finally {
  await x.stop();
  rmSync(work, { recursive: true, force: true });
}

async function measure(program) {
  const path = join(work, "largest.fountain");
  const dialogs = scriptedDialogs(work, "large");
  await withApp(x.display, async (app) => {
    const web = webProcessOf(app.pid);
    await pause(2000);
    const startKiB = statusKiB(web, "VmRSS");
    resetPeakMemory(web);
    console.log(`largest script (${BYTES.toLocaleString("en")} bytes; load ${loadavg()[0].toFixed(2)} at the start)`);
    // Each figure as soon as it is measured: a build that fails a later step still gives the ones before.
    const say = (line) => console.log(`  ${line}`);
    // A page held for long by an earlier build still answers the keystrokes' script.
    await app.driver.setTimeouts({ script: GUARD_MS });

    await app.driver.execute(OPEN_PROBE, [BYTES]);
    let at = Date.now();
    const chosen = at;
    await openThroughMenu(app, dialogs, path, BYTES, GUARD_MS);
    say(`open (File › Open… to the text in the editor): ${seconds(Date.now() - at)}`);
    // The page's answer to a call right after the open and once the page has taken the script in.
    const answer = async () => {
      const t = Date.now();
      await app.driver.execute("return 1");
      return Date.now() - t;
    };
    const first = await answer();
    await pause(10_000);
    say(`a call answered right after the open: ${first} ms, 10 s later: ${await answer()} ms`);
    say(`web process peak through the open and 10 s after: ${mib(statusKiB(web, "VmHWM") - startKiB)} MiB above its start`);
    const probe = await app.driver.execute(`const probe = window.__qfOpenProbe; probe.stopped = true; return probe;`);
    const blocks = probe.blocks.filter(([from]) => from >= chosen && from < chosen + 10_000);
    const longest = blocks.reduce((most, block) => (block[1] > most[1] ? block : most), [chosen, 0]);
    const painted = probe.painted ?? Infinity;
    const blockedBefore = blocks.filter(([from]) => from < painted).reduce((sum, block) => sum + block[1], 0);
    say(
      `text painted ${probe.painted === null ? "never" : seconds(probe.painted - chosen)} after the menu, ` +
        `${seconds(blockedBefore)} of blocks before; longest block ${seconds(longest[1])} from ${seconds(longest[0] - chosen)}, ` +
        `${seconds(blocks.reduce((sum, block) => sum + block[1], 0))} blocked in all (${blocks.length} blocks over 50 ms)`,
    );

    const frames = await app.driver.executeAsync(
      `const done = arguments[arguments.length - 1];
       ${EDITOR_VIEW}
       view.focus();
       const at = view.state.doc.line(Math.floor(view.state.doc.lines / 2)).to;
       view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
       (async () => {
         const times = [];
         for (let i = 0; i < ${KEYS}; i++) {
           await new Promise((r) => setTimeout(r, 150));
           const t = performance.now();
           const pos = view.state.selection.main.head;
           view.dispatch({ changes: { from: pos, insert: "a" }, selection: { anchor: pos + 1 }, userEvent: "input.type" });
           await new Promise((r) => requestAnimationFrame(() => r()));
           times.push(performance.now() - t);
         }
         done(times);
       })();`,
    );
    const sorted = [...frames].sort((a, b) => a - b);
    say(`a keystroke's frame: median ${sorted[Math.floor(KEYS / 2)].toFixed(1)} ms, slowest ${sorted[KEYS - 1].toFixed(1)} ms (${KEYS} keys)`);

    const before = statSync(path).mtimeMs;
    at = Date.now();
    await chooseMenu(app, "File", "Save");
    await waitFor(() => statSync(path).mtimeMs !== before && statSync(path).size === BYTES + KEYS, { timeoutMs: GUARD_MS, what: "the save" });
    say(`Save: ${seconds(Date.now() - at)}`);

    const copy = join(work, "largest copy.fountain");
    dialogs.answer({ expect: "save", answer: copy });
    at = Date.now();
    await chooseMenu(app, "File", "Save As…");
    await waitFor(() => existsSync(copy) && statSync(copy).size === BYTES + KEYS, { timeoutMs: GUARD_MS, what: "the Save As" });
    say(`Save As: ${seconds(Date.now() - at)}`);
    const state = await pageState(app);

    const peakMiB = mib(statusKiB(web, "VmHWM") - startKiB);
    at = Date.now();
    await pressQuit(x.display);
    await waitFor(() => app.status() !== null, { timeoutMs: GUARD_MS, what: "the program to end" });
    say(`Quit: ${seconds(Date.now() - at)} (exit status ${app.status()})`);
    const textMiB = BYTES / (1024 * 1024);
    say(
      `web process peak ${peakMiB} MiB above its start for ${textMiB.toFixed(1)} MiB of text (${(peakMiB / textMiB).toFixed(1)}x)` +
        `${state.notice ? `; notice: ${state.notice}` : ""}`,
    );
    say(`load ${loadavg()[0].toFixed(2)} at the end`);
  }, { env: dialogs.env, program });
}
