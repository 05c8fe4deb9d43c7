// Benchmark of the command channel: the real test build under Xvfb, driven through WebKitWebDriver.
// Prints the round trip of a small command (mean and p99 over 1000 sequential calls, after a warm-up)
// and the time to send a 5 MB raw body (the export path), each measured inside the page.
//   node tools/bench/channel.mjs [runs]
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshDataHome, startDisplay, withApp } from "../../e2e/lib/launcher.mjs";

const runs = Number(process.argv[2] ?? 3);
const x = await startDisplay();
try {
  for (let run = 1; run <= runs; run++) {
    // The export's save dialog is scripted with no answer (cancelled at once), so the figure is the body's
    // way through the channel, not a writer's.
    const dataHome = freshDataHome();
    const answers = join(dataHome, "no-dialog-answers");
    writeFileSync(answers, "");
    await withApp(x.display, async (app) => {
      const figures = await app.driver.executeAsync(`const done = arguments[0];
        const call = (command, body, headers) =>
          fetch('/__ipc/' + encodeURIComponent(command), {method: 'POST', headers, body}).then(r => r.json());
        (async () => {
          const json = {'content-type': 'application/json'};
          for (let i = 0; i < 50; i++) await call('plugin:app|version', '{}', json);
          const times = [];
          for (let i = 0; i < 1000; i++) {
            const start = performance.now();
            await call('plugin:app|version', '{}', json);
            times.push(performance.now() - start);
          }
          // a program command too: through the dispatcher's serial thread
          const inline = [];
          for (let i = 0; i < 1000; i++) {
            const start = performance.now();
            await call('read_recovery', '{}', json);
            inline.push(performance.now() - start);
          }
          const body = new Uint8Array(5 * 1024 * 1024);
          for (let i = 0; i < body.length; i++) body[i] = i * 31;
          const raw = {'content-type': 'application/octet-stream', 'x-export-kind': 'pdf', 'x-export-name': 'bench.pdf'};
          await call('save_export', body, raw);
          const big = [];
          for (let i = 0; i < 5; i++) {
            const start = performance.now();
            await call('save_export', body, raw);
            big.push(performance.now() - start);
          }
          const stats = (t) => {
            const sorted = [...t].sort((a, b) => a - b);
            return {mean: t.reduce((a, b) => a + b, 0) / t.length, p99: sorted[Math.ceil(sorted.length * 0.99) - 1]};
          };
          done({plugin: stats(times), inline: stats(inline), raw5mb: stats(big)});
        })().catch(e => done({error: String(e)}));`);
      if (figures.error) throw new Error(figures.error);
      const f = (n) => n.toFixed(2).padStart(7);
      console.log(
        `run ${run}: round trip (framework command) mean ${f(figures.plugin.mean)} ms  p99 ${f(figures.plugin.p99)} ms` +
          ` | round trip (inline command) mean ${f(figures.inline.mean)} ms  p99 ${f(figures.inline.p99)} ms` +
          ` | 5 MB raw body mean ${f(figures.raw5mb.mean)} ms  max ${f(figures.raw5mb.p99)} ms`,
      );
    }, { dataHome, env: { QF_TEST_DIALOGS: answers } });
  }
} finally {
  await x.stop();
}
