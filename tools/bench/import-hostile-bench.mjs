// Import benchmark in the real program (WebKitGTK): the largest hostile files beside the imports of a
// generated 120-page script (its own PDF and Final Draft export, and the .docx python-docx makes of it),
// each timed from the choice of the file to its notice, with the page's web process's peak resident
// memory above its start and what it keeps afterwards; also a PDF of as many pages as the import takes
// (1,000). Prints figures only. Goal: every file within the 64 MiB limit ends in under 10 s with the
// peak under 10x the file's size (the inflated size of a Word file's text), or under 100 MiB for small
// files (starting the PDF worker and its library costs that much whatever the file).
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { repo } from "../../e2e/layout-browser.mjs";
import { startDisplay, waitFor, withApp } from "../../e2e/lib/launcher.mjs";
import { describeFigures, HOSTILE_IMPORTS, importMeasured, makeHostileFiles, pageState, chooseFile } from "../../e2e/lib/hostileImports.mjs";
import { scriptedDialogs } from "../../e2e/lib/scriptedDialogs.mjs";
import { chooseMenu } from "../../e2e/lib/writerMenus.mjs";

const work = mkdtempSync(join(tmpdir(), "qf-import-bench-"));
const x = await startDisplay();
const goal = (r, measuredMiB = r.fileMiB) =>
  r.ms < 10_000 && r.peakMiB < Math.max(10 * measuredMiB, 100) ? "within the goal" : "OVER THE GOAL";
try {
  const files = makeHostileFiles(work);
  const script = join(work, "The Long Night.fountain");
  writeFileSync(script, execFileSync("npx", ["vite-node", "e2e/lib/generated-script.ts", "120"], { cwd: repo }));
  const docx = JSON.parse(
    execFileSync("npx", ["vite-node", "tools/bench/formats-docx.ts"], { cwd: repo, encoding: "utf8", maxBuffer: 64 * 1024 * 1024 })
      .trim().split("\n").at(-1),
  );
  // Each file of the script has a name of its own: an import is done when the title shows its name.
  files["Night docx.docx"] = join(work, "Night docx.docx");
  writeFileSync(files["Night docx.docx"], Uint8Array.from(docx.bytes));
  const dialogs = scriptedDialogs(work, "bench");
  await withApp(x.display, async (app) => {
    await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });
    console.log("the program (WebKitGTK), time from choosing the file to its notice:");
    for (const [name, , { inflatedMiB } = {}] of HOSTILE_IMPORTS) {
      const r = await importMeasured(app, files[name]);
      console.log(`  ${describeFigures(name, r, inflatedMiB)}: ${goal(r, inflatedMiB)}`);
    }
    // The first import that succeeds replaces the untouched new script; each one after it replaces an
    // imported script, and the question whether to discard it is answered.
    let replacing = false;
    const imported = async (name) => {
      if (replacing) dialogs.answer({ answer: true, expect: "message" });
      replacing = true;
      const title = name.replace(/\.[^.]+$/, "");
      const r = await importMeasured(app, files[name], { done: (s) => s.title === title });
      console.log(`  ${describeFigures(name, r)}: ${goal(r)}`);
    };
    await imported("long attribute.fdx");
    await imported("at the page limit.pdf");
    await imported("more lines near the limit.docx");
    console.log("the generated 120-page script:");
    dialogs.answer({ answer: true, expect: "message" });
    await chooseFile(app, script);
    await waitFor(async () => (await pageState(app)).title === "The Long Night", { timeoutMs: 60_000, what: "the script" });
    for (const [kind, menu] of [["pdf", "PDF"], ["fdx", "Final Draft (.fdx)"]]) {
      const name = `Night ${kind}.${kind}`;
      files[name] = join(work, name);
      dialogs.answer({ answer: files[name], expect: "save" });
      await chooseMenu(app, "File", "Export", menu);
      await waitFor(async () => (await pageState(app)).notice === `Exported ${name}.`, { timeoutMs: 120_000, what: "the export" });
    }
    for (const name of ["Night pdf.pdf", "Night fdx.fdx", "Night docx.docx"]) await imported(name);
  }, { env: dialogs.env });
} finally {
  await x.stop();
  rmSync(work, { recursive: true, force: true });
}
