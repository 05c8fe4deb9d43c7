// Layout benchmark: paginates generated scripts of 120 and 480 pages and exports 120 pages to PDF, inside
// Chromium (the browser engine the page runs in) and, for comparison, in Node. Prints figures only.
// Goals: 120 pages paginate in at most 40 ms and 480 pages in about four times that; the PDF export of
// 120 pages takes under 1.5 s.
import { execFileSync } from "node:child_process";
import { buildReadViewPage, launchChromium, repo, serveReadViewPage } from "../../e2e/layout-browser.mjs";

// One generated "minute" fills about one page.
const SIZES = { 120: 120, 480: 480 };


buildReadViewPage();
const server = await serveReadViewPage();
const browser = await launchChromium();
try {
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/read-view.html?minutes=1`);
  await page.waitForFunction(() => "__qfReadViewBench" in window);
  console.log("Chromium (playwright-core, /usr/bin/chromium):");
  await page.evaluate(() => window.__qfReadViewBench.layout(120, 5)); // warm-up
  for (const [label, minutes] of Object.entries(SIZES)) {
    const r = await page.evaluate((m) => window.__qfReadViewBench.layout(m, 15), minutes);
    console.log(`  paginate ${label}-minute script: ${r.pages} pages in ${r.ms.toFixed(1)} ms (${((r.ms / r.pages) * 1000).toFixed(0)} µs/page)`);
  }
  const pdf = await page.evaluate(() => window.__qfReadViewBench.pdf(120, 3));
  console.log(`  PDF export 120-minute script: ${pdf.pages} pages, ${(pdf.bytes / 1024).toFixed(0)} KiB in ${pdf.ms.toFixed(0)} ms`);
} finally {
  await browser.close();
  await server.close();
}
console.log("Node:");
execFileSync("npx", ["vite-node", "tools/bench/layout-node.ts"], { cwd: repo, stdio: "inherit" });
