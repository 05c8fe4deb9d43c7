// The text pipeline as a reparse runs it (parse, structure, characters, layout and page map) on scripts
// that use every element kind and on texts shaped to defeat it. Prints figures only; the goals:
// - layout and page map of the same tokens together at most 1.1x the layout alone;
// - full parse and structure at most 1.0x fountain-js's own parse of the same text, and linear at 4x;
// - PDF export of 120 pages under 0.3 s (fonts loaded once; subsetting per export);
// - each awkward pattern at 1 MB within 2x of a plain 1 MB script, growing linearly from 128 KB;
// - a script with 200 speaking names within 1.2x of one with 20.
//
//   npx vite-node tools/bench/pipeline.bench.ts [--quick]

import { Fountain } from "fountain-js";
import { buildScreenplayPdf } from "../../ui/layout/buildScreenplayPdf";
import { layoutScreenplay } from "../../ui/layout/layoutScreenplay";
import { pageMapOf } from "../../ui/layout/pageMap";
import { generateRichScript } from "../../ui/layout/testing/richScript";
import { readScreenplayFonts } from "../../ui/layout/testing/nodeFonts";
import { buildBreakdown } from "../../ui/screenplay/characters";
import { parseScreenplay } from "../../ui/screenplay/parse";
import { buildScriptStructure } from "../../ui/screenplay/structure";
import { clearTokenizerCache } from "../../ui/screenplay/tokenizer";

const quick = process.argv.includes("--quick");

function median(runs: number, work: () => void): number {
  const samples: number[] = [];
  for (let r = 0; r < runs; r++) {
    const start = performance.now();
    work();
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)];
}

const ms = (value: number) => `${value.toFixed(1)} ms`;
const ratio = (value: number) => `${value.toFixed(2)}x`;

/** One reparse as the editor runs it: a cold parse (no cached chunks), the characters and the page map. */
function reparse(text: string): void {
  clearTokenizerCache();
  const parsed = parseScreenplay(text);
  const pageMap = pageMapOf(parsed.tokens);
  buildBreakdown(parsed.tokens, { pageCount: pageMap.pageCount });
}

// --- Whole scripts with every element kind -------------------------------------------------------------

const script = generateRichScript(120).text;
const fourTimes = generateRichScript(480, 12).text;
for (let i = 0; i < 3; i++) reparse(script); // warm-up
const runs = quick ? 5 : 11;

console.log(`script with every element kind: ${(script.length / 1024).toFixed(0)} KB (120 pages), 4x: ${(fourTimes.length / 1024).toFixed(0)} KB`);

const tokens = parseScreenplay(script).tokens;
const layoutAlone = median(runs, () => layoutScreenplay(buildScriptStructure(tokens)));
// A fresh list of the same tokens each run, so nothing laid out before is reused across runs.
const layoutAndMap = median(runs, () => {
  const fresh = [...tokens];
  layoutScreenplay(buildScriptStructure(fresh));
  pageMapOf(fresh);
});
const sharedLayout = median(runs, () => {
  const fresh = [...tokens];
  pageMapOf(fresh);
  // The read view (or an export) of the same parse.
  pageMapOf(fresh);
});
console.log(`  layout alone                    ${ms(layoutAlone)}`);
console.log(`  page map + read view, same parse ${ms(sharedLayout)}   ratio to layout alone ${ratio(sharedLayout / layoutAlone)} (goal at most 1.10x)`);
console.log(`  layout, then page map           ${ms(layoutAndMap)}   (each laying out on its own: ${ratio(layoutAndMap / layoutAlone)})`);

const ours = (text: string) =>
  median(runs, () => {
    clearTokenizerCache();
    buildScriptStructure(parseScreenplay(text).tokens);
  });
const library = (text: string) => median(quick ? 3 : 5, () => new Fountain().parse(text, true));
const oursOne = ours(script);
const libraryOne = library(script);
const oursFour = ours(fourTimes);
console.log(`  parse + structure               ${ms(oursOne)}   fountain-js parse ${ms(libraryOne)}   ratio ${ratio(oursOne / libraryOne)} (goal at most 1.00x)`);
if (!quick) {
  const libraryFour = library(fourTimes);
  console.log(`  at 4x: parse + structure        ${ms(oursFour)}   fountain-js parse ${ms(libraryFour)}   ratio ${ratio(oursFour / libraryFour)}`);
}
console.log(`  growth of parse + structure at 4x: ${ratio(oursFour / oursOne)} (linear is 4x)`);

const fonts = readScreenplayFonts();
await buildScreenplayPdf(script, "Bench", fonts); // warm-up: fonts parsed, code compiled
const exports: number[] = [];
for (let i = 0; i < (quick ? 2 : 5); i++) {
  // A new text each time (one more character), as after an edit: nothing of an earlier export is reused.
  const edited = `${script}\n\nEnd ${i}.`;
  const start = performance.now();
  await buildScreenplayPdf(edited, "Bench", fonts, { highlightParts: ["MARY", "@directions"] });
  exports.push(performance.now() - start);
}
exports.sort((a, b) => a - b);
console.log(`  PDF export of 120 pages         ${ms(exports[Math.floor(exports.length / 2)])} (goal under 300 ms)`);

// --- Awkward patterns by size ---------------------------------------------------------------------------

const KB = 1024;
const SIZES = quick ? [128 * KB, 256 * KB] : [128 * KB, 256 * KB, 1024 * KB];

function fill(size: number, piece: (i: number) => string, head = ""): string {
  const parts: string[] = [head];
  let length = head.length;
  for (let i = 0; length < size; i++) {
    const p = piece(i);
    parts.push(p);
    length += p.length;
  }
  return parts.join("");
}

const plainScene = (i: number) =>
  `INT. ROOM ${i} - DAY\n\nMary crosses to the window and looks out at the rain for a long while.\n\nMARY\nIt won't stop tonight.\n\nJOHN\n(quietly)\nThen we wait until it does.\n\n`;

const PATTERNS: Array<[string, (size: number) => string]> = [
  ["plain script", (size) => fill(size, plainScene)],
  ["line ends in a lone CR", (size) => fill(size, plainScene).replace(/\n/g, "\r")],
  // A boneyard beside every blank line: nothing may be cut into chunks across a boneyard.
  ["boneyards over blank lines", (size) => fill(size, (i) => `She waits ${i}.\n\n/* an old take\n\nof scene ${i} */\n\n`)],
  ["one line of unpaired emphasis", (size) => fill(size, () => "*a ", "INT. ROOM - DAY\n\n")],
  ["one line of unclosed notes", (size) => fill(size, () => "[[a ", "INT. ROOM - DAY\n\n")],
  // Every other heading is one only the tokenizer reads: each is looked for among the headings left.
  ["headings only the tokenizer reads", (size) => fill(size, (i) => `${i % 2 ? "EST BRIDGE" : "INT. ROOM"} ${i}\n\nThe river runs.\n\n`)],
  ["a new speaking name per speech", (size) => fill(size, (i) => `PERSON ${i}\nHello, I am new here.\n\nPERSON ${i} waves, and PERSON ${i + 1} (30s) nods.\n\n`)],
];

console.log("\nwhole reparse (parse, characters, layout and page map) by size:");
const plain: number[] = [];
for (const [name, make] of PATTERNS) {
  const times = SIZES.map((size) => {
    const text = make(size);
    reparse(text); // warm-up
    return median(quick ? 1 : 3, () => reparse(text));
  });
  if (name === "plain script") plain.push(...times);
  const cells = times.map((t, i) => `${(SIZES[i] / KB).toFixed(0)} KB ${ms(t)}`).join(", ");
  const growth = times.length > 1 ? ` growth 128 KB → ${(SIZES.at(-1)! / KB).toFixed(0)} KB ${ratio(times.at(-1)! / times[0])} (linear ${ratio(SIZES.at(-1)! / SIZES[0])})` : "";
  const versus = ` vs plain ${ratio(times.at(-1)! / plain.at(-1)!)} (goal at most 2x)`;
  console.log(`  ${name.padEnd(34)} ${cells};${growth};${versus}`);
}

// --- Many speaking names ------------------------------------------------------------------------------

function castOf(names: number): string {
  const lines = ["INT. HALL - DAY", ""];
  for (let i = 0; lines.length < 9000; i++) {
    const name = `SPEAKER ${String.fromCharCode(65 + (i % names) % 26)}${Math.floor((i % names) / 26)}`;
    lines.push(`${name} (40s) crosses the hall, and looks at the others.`, "", name, "I have something to say, and I will say it.", "");
  }
  return lines.join("\n");
}
const twenty = castOf(20);
const twoHundred = castOf(200);
reparse(twenty);
reparse(twoHundred);
const withTwenty = median(runs, () => reparse(twenty));
const withTwoHundred = median(runs, () => reparse(twoHundred));
console.log(`\nspeaking names (same length): 20 names ${ms(withTwenty)}, 200 names ${ms(withTwoHundred)}, ratio ${ratio(withTwoHundred / withTwenty)} (goal at most 1.2x)`);
