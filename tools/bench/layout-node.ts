// The layout benchmark's Node half: pagination and PDF export timed in Node.
import { buildScreenplayPdf } from "../../ui/layout/buildScreenplayPdf";
import { layoutScreenplay } from "../../ui/layout/layoutScreenplay";
import { buildScriptStructure, parseScreenplay } from "../../ui/layout/model";
import { generateScript } from "../../ui/layout/testing/generateScript";
import { readScreenplayFonts } from "../../ui/layout/testing/nodeFonts";

function best(rounds: number, run: () => void): number {
  const times: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const t0 = performance.now();
    run();
    times.push(performance.now() - t0);
  }
  return Math.min(...times);
}

best(5, () => layoutScreenplay(buildScriptStructure(parseScreenplay(generateScript(120).text).tokens))); // warm-up
for (const minutes of [120, 480]) {
  const structure = buildScriptStructure(parseScreenplay(generateScript(minutes).text).tokens);
  let pages = 0;
  const ms = best(15, () => {
    pages = layoutScreenplay(structure).pageCount;
  });
  console.log(`  paginate ${minutes}-minute script: ${pages} pages in ${ms.toFixed(1)} ms (${((ms / pages) * 1000).toFixed(0)} µs/page)`);
}
const text = generateScript(120).text;
const fonts = readScreenplayFonts();
const times: number[] = [];
let result = await buildScreenplayPdf(text, "Bench", fonts);
for (let i = 0; i < 3; i++) {
  const t0 = performance.now();
  result = await buildScreenplayPdf(text, "Bench", fonts, { highlightParts: ["MARY", "@directions"] });
  times.push(performance.now() - t0);
}
console.log(`  PDF export 120-minute script: ${result.pageCount} pages, ${(result.bytes.length / 1024).toFixed(0)} KiB in ${Math.min(...times).toFixed(0)} ms`);
