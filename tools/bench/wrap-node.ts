// The wrapping benchmark, timed in Node: one long word cut at the edge and one long Thai line broken
// between words (their time must grow with their length, not its square), and the wrap of every element line of a 120-minute script beside its
// pagination.
import { layoutScreenplay } from "../../ui/layout/layoutScreenplay";
import { buildScriptStructure, parseScreenplay } from "../../ui/layout/model";
import { generateScript } from "../../ui/layout/testing/generateScript";
import { wrapText } from "../../ui/layout/wrapText";

function best(rounds: number, run: () => void): number {
  let fastest = Infinity;
  for (let i = 0; i < rounds; i++) {
    const t0 = performance.now();
    run();
    fastest = Math.min(fastest, performance.now() - t0);
  }
  return fastest;
}

for (const n of [100_000, 200_000, 400_000]) {
  const word = "x".repeat(n);
  const ms = best(3, () => wrapText(word, 60));
  console.log(`  wrap one word of ${n / 1000}k characters at 60: ${ms.toFixed(1)} ms`);
}
// Thai without blanks breaks between the words the platform's segmentation finds.
const THAI = "ผมจะไปเดินเล่นที่สวนสาธารณะใกล้บ้านตอนเย็นครับ";
for (const n of [100_000, 200_000, 400_000]) {
  const line = THAI.repeat(Math.ceil(n / THAI.length)).slice(0, n);
  const ms = best(3, () => wrapText(line, 35));
  console.log(`  wrap one Thai line of ${n / 1000}k characters at 35: ${ms.toFixed(1)} ms`);
}
const structure = buildScriptStructure(parseScreenplay(generateScript(120).text).tokens);
const lines: Array<[string, number]> = [];
for (const block of structure.blocks) {
  if (block.kind === "element") lines.push([block.token.text ?? block.token.transition ?? "", 60]);
  if (block.kind === "dialogue") for (const part of block.unit.parts) lines.push([part.text ?? "", part.type === "parenthetical" ? 20 : 35]);
}
let rows = 0;
const wrapMs = best(15, () => {
  rows = 0;
  for (const [text, width] of lines) rows += wrapText(text, width).length;
});
let pages = 0;
const layoutMs = best(15, () => {
  pages = layoutScreenplay(structure).pageCount;
});
console.log(`  wrap pass of a 120-minute script: ${lines.length} elements, ${rows} rows in ${wrapMs.toFixed(1)} ms`);
console.log(`  paginate the same script: ${pages} pages in ${layoutMs.toFixed(1)} ms`);
