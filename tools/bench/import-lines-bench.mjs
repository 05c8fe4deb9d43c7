// Memory of a script of 1.6 million short lines in the real program (WebKitGTK): a Word file of only
// "(MORE)" paragraphs near the import limit, which comes in as one plain action paragraph, and the same
// lines opened as a Fountain file, each in a fresh program. Prints, from the choice of the file, the time
// and the web process's peak above its start when the script's title shows and when the import's notice
// shows (the Word file's: no screenplay layout found), the peak in the 20 s after the title while the page
// processes the lines, and what it keeps once settled. Figures only.
//   node tools/bench/import-lines-bench.mjs [docx|fountain]
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { startDisplay, waitFor, withApp } from "../../e2e/lib/launcher.mjs";
import { chooseFile, dismissNotice, makeHostileFiles, pageState, webProcessOf } from "../../e2e/lib/hostileImports.mjs";
import { resetPeakMemory, statusKiB } from "../../e2e/lib/program.mjs";

const only = process.argv[2];
const work = mkdtempSync(join(tmpdir(), "qf-lines-bench-"));
const x = await startDisplay();
const mib = (kib) => Math.round(kib / 1024);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
try {
  const files = makeHostileFiles(work);
  const fountain = join(work, "more lines.fountain");
  writeFileSync(fountain, Array(1_600_000).fill("(MORE)").join("\n"));
  const cases = [
    ["more lines near the limit.docx", files["more lines near the limit.docx"], "more lines near the limit", true],
    ["more lines.fountain", fountain, "more lines", false],
  ].filter(([name]) => !only || name.endsWith(only));
  for (const [name, path, title, notice] of cases) {
    await withApp(x.display, async (app) => {
      await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });
      const web = webProcessOf(app.pid);
      await dismissNotice(app);
      await pause(2000);
      const startKiB = statusKiB(web, "VmRSS");
      const load = loadavg()[0];
      resetPeakMemory(web);
      const at = Date.now();
      const figures = (label) => `${label} ${((Date.now() - at) / 1000).toFixed(1)} s, peak ${mib(statusKiB(web, "VmHWM") - startKiB)} MiB`;
      await chooseFile(app, path);
      await waitFor(async () => (await pageState(app)).title === title, { timeoutMs: 120_000, intervalMs: 50, what: "the title" });
      const atTitle = Date.now();
      const parts = [figures("title")];
      if (notice) {
        await waitFor(async () => (await pageState(app)).notice !== null, { timeoutMs: 60_000, intervalMs: 50, what: "the notice" });
        parts.push(figures("notice"));
      }
      await pause(Math.max(0, atTitle + 20_000 - Date.now()));
      parts.push(`peak within 20 s of the title ${mib(statusKiB(web, "VmHWM") - startKiB)} MiB`);
      let kept = statusKiB(web, "VmRSS");
      for (let end = Date.now() + 20_000; Date.now() < end; ) {
        await pause(1000);
        kept = Math.min(kept, statusKiB(web, "VmRSS"));
      }
      parts.push(`settled ${mib(kept - startKiB)} MiB`);
      console.log(`${name}: ${parts.join(", ")} (load ${load.toFixed(2)} at the start, ${loadavg()[0].toFixed(2)} at the end)`);
    });
  }
} finally {
  await x.stop();
  rmSync(work, { recursive: true, force: true });
}
