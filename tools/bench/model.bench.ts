// Prints timings of the screenplay text model on a generated 120-page script and on a 480-page one: one line's classification, a whole-document classification, a cold full reparse (no cached
// chunks), a reparse after a one-line edit, the structure, the character and location breakdowns, and
// fountain-js's own whole-text parse. Each figure is the median of several runs.
//
//   npx vite-node tools/bench/model.bench.ts [--library-4x]
//
// --library-4x also times fountain-js over the 4x text in one piece (takes seconds).

import { Fountain } from "fountain-js";
import { classifyDocument, classifyLine, createLineState } from "../../ui/screenplay/classifier";
import { parseScreenplay } from "../../ui/screenplay/parse";
import { buildBreakdown } from "../../ui/screenplay/characters";
import { groupScenesByLocation } from "../../ui/screenplay/locations";
import { buildScriptStructure } from "../../ui/screenplay/structure";
import { clearTokenizerCache } from "../../ui/screenplay/tokenizer";
import { generateScript } from "./model-script";

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(runs: number, work: () => void): number {
  const samples: number[] = [];
  for (let r = 0; r < runs; r++) {
    const start = performance.now();
    work();
    samples.push(performance.now() - start);
  }
  return median(samples);
}

const RUNS = 15;

function measure(label: string, text: string, libraryWhole: boolean) {
  const lines = text.split("\n");
  // A keystroke: the edited line classified from the state the line above it left.
  const state = createLineState();
  const before = lines.map((line) => {
    const previous = state.previousKind;
    classifyLine(line, state);
    return previous;
  });
  const samples = new Float64Array(lines.length);
  const allLines = time(RUNS, () => {
    for (let i = 0; i < lines.length; i++) {
      const start = performance.now();
      classifyLine(lines[i], createLineState(before[i]));
      samples[i] = performance.now() - start;
    }
  });
  const perLine = allLines / lines.length;
  // A single sample can catch a garbage collection or a busy machine; the 99.9th percentile does not.
  const lineP999 = [...samples].sort((a, b) => a - b)[Math.floor(samples.length * 0.999)];
  const classifyAll = time(RUNS, () => classifyDocument(lines, 10));

  const cold = time(RUNS, () => {
    clearTokenizerCache();
    parseScreenplay(text);
  });
  parseScreenplay(text);
  const middle = Math.floor(lines.length / 2);
  const editedTexts = Array.from({ length: RUNS }, (_, run) => {
    const edited = [...lines];
    edited[middle] = `${edited[middle]} x${run}`;
    return edited.join("\n");
  });
  let run = 0;
  const warm = time(RUNS, () => parseScreenplay(editedTexts[run++]));
  const parsed = parseScreenplay(text);
  const structure = time(RUNS, () => buildScriptStructure(parsed.tokens));
  const breakdown = time(RUNS, () => buildBreakdown(parsed.tokens, {}));
  const locations = time(RUNS, () => groupScenesByLocation(parsed.scenes));
  const library = libraryWhole ? time(3, () => new Fountain().parse(text, true)) : NaN;

  const f = (ms: number) => (Number.isNaN(ms) ? "-" : ms.toFixed(2));
  console.log(`${label}: ${text.length} characters, ${lines.length} lines, ${parsed.tokens.length} tokens, ${parsed.scenes.length} scenes`);
  console.log(`  classify one line      mean ${(perLine * 1000).toFixed(2)} µs, 99.9th percentile ${(lineP999 * 1000).toFixed(2)} µs`);
  console.log(`  classify document      ${f(classifyAll)} ms`);
  console.log(`  full reparse, cold     ${f(cold)} ms   (parseScreenplay, no cached chunks)`);
  console.log(`  reparse after an edit  ${f(warm)} ms   (one line changed, other chunks cached)`);
  console.log(`  structure              ${f(structure)} ms   (buildScriptStructure)`);
  console.log(`  characters             ${f(breakdown)} ms   (buildBreakdown)`);
  console.log(`  locations              ${f(locations)} ms   (groupScenesByLocation)`);
  console.log(`  fountain-js whole text ${f(library)} ms   (one parse of the whole text, for comparison)`);
  return { cold, warm, structure };
}

const libraryFourTimes = process.argv.includes("--library-4x");
const script = generateScript(120);
// Four times as long with scenes of its own: a text repeated four times would let the chunk cache reuse
// the repeats within one parse and flatter the figures.
const fourTimes = generateScript(480);

// Warm the engine up before measuring.
for (let i = 0; i < 3; i++) {
  clearTokenizerCache();
  parseScreenplay(script);
}
const one = measure("120 pages", script, true);
const four = measure("4x", fourTimes, libraryFourTimes);
console.log(
  `growth for 4x the script: reparse cold ${(four.cold / one.cold).toFixed(2)}x, ` +
    `after edit ${(four.warm / one.warm).toFixed(2)}x, structure ${(four.structure / one.structure).toFixed(2)}x`,
);
