// Memory of a script of 1.6 million short lines in the real program (WebKitGTK): a Word file of only
// "(MORE)" paragraphs near the import limit, which comes in as one plain action paragraph, and the same
// lines opened as a Fountain file, each in a fresh program. Prints the web process's peak above its start
// when the import's notice (or title) shows, its peak in the 20 s after that while the page processes the
// lines, and what it keeps once settled. Figures only.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { startDisplay, waitFor, withApp } from "../../e2e/lib/launcher.mjs";
import { importMeasured, makeHostileFiles, webProcessOf } from "../../e2e/lib/hostileImports.mjs";
import { statusKiB } from "../../e2e/lib/program.mjs";

const work = mkdtempSync(join(tmpdir(), "qf-lines-bench-"));
const x = await startDisplay();
const mib = (kib) => Math.round(kib / 1024);
try {
  const files = makeHostileFiles(work);
  const fountain = join(work, "more lines.fountain");
  writeFileSync(fountain, Array(1_600_000).fill("(MORE)").join("\n"));
  const cases = [
    // The Word file's import ends in its notice (no screenplay layout found); the Fountain file's when
    // its title shows.
    ["more lines near the limit.docx", files["more lines near the limit.docx"], (s) => s.notice !== null],
    ["more lines.fountain", fountain, (s) => s.title === "more lines"],
  ];
  console.log(`load average at the start: ${loadavg().map((l) => l.toFixed(2)).join(" ")}`);
  for (const [name, path, done] of cases) {
    await withApp(x.display, async (app) => {
      await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });
      const web = webProcessOf(app.pid);
      const startKiB = statusKiB(web, "VmRSS");
      const r = await importMeasured(app, path, { done, settleMs: 0 });
      for (let end = Date.now() + 20_000; Date.now() < end; ) await new Promise((res) => setTimeout(res, 500));
      const peak20 = mib(statusKiB(web, "VmHWM") - startKiB);
      let kept = statusKiB(web, "VmRSS");
      for (let end = Date.now() + 30_000; Date.now() < end; ) {
        await new Promise((res) => setTimeout(res, 1000));
        kept = Math.min(kept, statusKiB(web, "VmRSS"));
      }
      console.log(
        `${name}: ${(r.ms / 1000).toFixed(1)} s, peak at the notice ${r.peakMiB} MiB, within 20 s after ${peak20} MiB, ` +
          `settled ${mib(kept - startKiB)} MiB above the start (${r.notice ?? r.title}); load ${loadavg()[0].toFixed(2)}`,
      );
    });
  }
} finally {
  await x.stop();
  rmSync(work, { recursive: true, force: true });
}
