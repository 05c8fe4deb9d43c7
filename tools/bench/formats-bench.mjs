// Import and export benchmark: the product's import and export code timed inside Chromium (the PDF
// text read in its blob worker, the XML through the engine's own DOMParser), on a generated 120-page
// script. Prints figures only. Goals: PDF import at most 1.3x PDF.js text extraction alone on the same
// file; Word import of a 120-page .docx under 1 s; Final Draft export and import of 120 pages under
// 100 ms each; the page never pauses long while a 120-page PDF is read or made.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { launchChromium, serveFolder } from "../../e2e/lib/browser.mjs";
import { repo } from "../../e2e/layout-browser.mjs";

execFileSync("npx", ["vite", "build", "--config", "ui/dev/formats-bench.vite.config.ts"], { cwd: repo, stdio: "inherit" });
// The Word file is made by python3-docx from the same generated script, one paragraph per line.
const docx = JSON.parse(
  execFileSync("npx", ["vite-node", "tools/bench/formats-docx.ts"], { cwd: repo, encoding: "utf8", maxBuffer: 64 * 1024 * 1024 }).trim().split("\n").at(-1),
);
const server = await serveFolder(join(repo, "build", "formats-bench"));
const browser = await launchChromium({ viewport: { width: 800, height: 600 } });
const ms = (n) => `${n.toFixed(0)} ms`;
try {
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/formats-bench.html`);
  await page.waitForFunction(() => "__qfFormatsBench" in window);
  console.log("Chromium (playwright-core, /usr/bin/chromium):");
  const pdf = await page.evaluate(() => window.__qfFormatsBench.pdf(5));
  console.log(`  PDF import, ${pdf.pages}-page PDF (${pdf.kib.toFixed(0)} KiB): PDF.js text extraction alone ${ms(pdf.alone)}, ` +
    `import ${ms(pdf.imported)} = ${(pdf.imported / pdf.alone).toFixed(2)}x (goal: at most 1.3x)`);
  console.log(`  first import, which starts the worker: ${ms(pdf.first)}; longest pause of the page while importing: ${ms(pdf.importPause)}`);
  console.log(`  PDF export of the same script in the worker: ${ms(pdf.made)}; longest pause of the page ${ms(pdf.exportPause)} ` +
    `(made in the page itself: ${ms(pdf.inPage)})`);
  const word = await page.evaluate((bytes) => window.__qfFormatsBench.word(bytes, 5), docx.bytes);
  console.log(`  Word import, .docx of the same script (${(docx.bytes.length / 1024).toFixed(0)} KiB): ${ms(word.ms)} (goal: under 1000 ms)`);
  const fdx = await page.evaluate(() => window.__qfFormatsBench.fdx(9));
  console.log(`  Final Draft, 120 pages (${fdx.kib.toFixed(0)} KiB of XML): export ${fdx.exportMs.toFixed(1)} ms, ` +
    `import ${fdx.importMs.toFixed(1)} ms (goal: under 100 ms each)`);
} finally {
  await browser.close();
  await server.close();
}
