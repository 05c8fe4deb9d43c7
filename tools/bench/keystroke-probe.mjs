// The keystroke probe shared by the keystroke benchmarks: typing into a page's CodeMirror view and timing
// each key's synchronous work and its next frame, and the figures printed from it.
import { waitFor } from "../../e2e/lib/launcher.mjs";

export const WARM_UP_KEYS = 20;

/**
 * Runs in the page: puts `text` into the page's CodeMirror view, places the cursor at the end of an action
 * line near the middle, and types `keys` characters (every 60th an Enter) `gapMs` apart. Even keys give
 * the synchronous work, odd keys the time to the next frame (so the timing of one does not disturb the
 * other). Answers {sync, frame} in ms, the warm-up keys left out.
 *
 * WebKitGTK's clock ticks in whole milliseconds, about the size of the work measured. There the dispatch
 * starts on a tick, and after it the page counts spins of the clock until the next tick: the spin rate,
 * calibrated first, turns the rest of the tick into a fraction.
 */
export async function typeInPage(text, keys, gapMs, warmUp) {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const content = document.querySelector(".cm-content");
  const view = content?.cmTile?.root?.view;
  if (!view) throw new Error("no editor view on the page");
  view.focus();
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  const lines = text.split("\n");
  let line = lines.findIndex((l, i) => i > lines.length / 2 && l.startsWith("The "));
  if (line < 0) line = Math.floor(lines.length / 2);
  const at = view.state.doc.line(line + 1).to;
  view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
  await sleep(1500);
  for (let i = 0; i < 5; i++) await nextFrame();

  // Spins until the clock moves on from `from`: [the new reading, spins].
  const spin = (from) => {
    let spins = 0;
    let now;
    while ((now = performance.now()) === from) spins++;
    return [now, spins];
  };
  let tick = Infinity;
  for (let i = 0, t = spin(performance.now())[0]; i < 20; i++) {
    const [next] = spin(t);
    tick = Math.min(tick, next - t);
    t = next;
  }
  const coarse = tick >= 0.5;
  let rate = 0; // spins per ms
  for (let round = 0; coarse && round < 3; round++) {
    let t = spin(performance.now())[0];
    let spins = 0;
    for (let i = 0; i < 10; i++) {
      const [next, n] = spin(t);
      spins += n;
      t = next;
    }
    rate = Math.max(rate, spins / (10 * tick));
  }

  const words = " and then she looks at the clock again";
  const sync = [];
  const frame = [];
  for (let i = 0; i < keys; i++) {
    await sleep(gapMs);
    const insert = i > 0 && i % 60 === 0 ? "\n" : words[i % words.length];
    const head = view.state.selection.main.head;
    const type = () =>
      view.dispatch({
        changes: { from: head, insert },
        selection: { anchor: head + insert.length },
        scrollIntoView: true,
        userEvent: "input.type",
      });
    if (i % 2 === 0) {
      const start = coarse ? spin(performance.now())[0] : performance.now();
      type();
      const end = performance.now();
      const took = coarse ? end + tick - spin(end)[1] / rate - start : end - start;
      if (i >= warmUp) sync.push(Math.max(took, 0));
    } else {
      const start = performance.now();
      type();
      const painted = await new Promise((done) =>
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => done(performance.now());
          channel.port2.postMessage(null);
        }),
      );
      if (i >= warmUp) frame.push(painted - start);
    }
  }
  return { sync, frame, lines: lines.length, tick };
}

export const IN_PAGE = `return (${typeInPage})(...arguments)`;

export function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}
export const median = (values) => percentile([...values].sort((a, b) => a - b), 50);
export function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p95: percentile(sorted, 95), mean: values.reduce((a, b) => a + b, 0) / values.length };
}

export function checked(result, what) {
  if (!result || result.error) throw new Error(`${what}: ${result?.error ?? "no result"}`);
  return result;
}

// Through WebDriver, in a window of the program's size; the asynchronous script's last argument is the
// callback.
export async function typeThroughWebDriver(driver, text, what, keys) {
  await driver.command("POST", "/window/rect", { width: 1280, height: 860 }).catch(() => {});
  await waitFor(() => driver.execute("return Boolean(document.querySelector('.cm-content'))"), {
    timeoutMs: 15000,
    intervalMs: 100,
    what: "the editor",
  });
  await driver.setTimeouts({ script: 600000 });
  const result = await driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     (${typeInPage})(arguments[0], arguments[1], arguments[2], arguments[3])
       .then(done, (error) => done({ error: String(error && error.stack || error) }));`,
    [text, keys, 50, WARM_UP_KEYS],
  );
  return checked(result, what);
}

const f = (v) => v.toFixed(2).padStart(6);
export function line(name, perRun) {
  const s = perRun.map(stats);
  const p50 = median(s.map((x) => x.p50));
  const p95 = median(s.map((x) => x.p95));
  const mean = median(s.map((x) => x.mean));
  return { text: `${name.padEnd(8)} median ${f(p50)}  p95 ${f(p95)}  mean ${f(mean)} ms`, p50, p95, mean };
}

// `goals`: the goal of each figure ("sync", "frame"), printed after its ratios.
export function printComparison(title, editorRuns, bareRuns, earlierRuns = [], goals = {}) {
  console.log(title);
  const ratio = (a, b) => (b > 0 ? `${(a / b).toFixed(2)}x` : "n/a");
  for (const key of ["sync", "frame"]) {
    const editor = line("editor", editorRuns.map((r) => r[key]));
    const bare = line("bare", bareRuns.map((r) => r[key]));
    console.log(`  ${key === "sync" ? "sync work per keystroke" : "keystroke to next frame"}`);
    console.log(`    ${editor.text}`);
    console.log(`    ${bare.text}`);
    const goal = goals[key] ? `  (goal: ${goals[key]})` : "";
    console.log(`    ratio    median ${ratio(editor.p50, bare.p50)}  p95 ${ratio(editor.p95, bare.p95)}  mean ${ratio(editor.mean, bare.mean)}${goal}`);
    if (earlierRuns.length > 0) {
      const before = line("earlier", earlierRuns.map((r) => r[key]));
      console.log(`    ${before.text}`);
      console.log(`    ratio    median ${ratio(before.p50, bare.p50)}  p95 ${ratio(before.p95, bare.p95)}  mean ${ratio(before.mean, bare.mean)}  (earlier build to bare)`);
    }
  }
}

