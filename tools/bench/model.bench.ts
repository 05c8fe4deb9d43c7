// Prints timings of the screenplay text model on a generated 120-page script and on the same script four
// times over: one line's classification, a whole-document classification, a cold full reparse (no cached
// chunks), a reparse after a one-line edit, the structure, and fountain-js's own whole-text parse.
//
//   npx vite-node tools/bench/model.bench.ts [--library-4x]
//
// --library-4x also times fountain-js over the 4x text in one piece (takes seconds).

import { Fountain } from "fountain-js";
import { classifyDocument, classifyLine, createLineState } from "../../ui/screenplay/classifier";
import { parseScreenplay } from "../../ui/screenplay/parse";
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

function measure(label: string, text: string, libraryWhole: boolean) {
  const lines = text.split("\n");
  // One keystroke: the edited line classified from the state of the line above it.
  const probe = lines.map((_, i) => i).filter((i) => i % 97 === 0);
  const perLine =
    time(7, () => {
      for (const i of probe) classifyLine(lines[i], createLineState(i > 0 ? "empty" : "empty"));
    }) / probe.length;
  const classifyAll = time(7, () => classifyDocument(lines, 10));

  const cold = time(7, () => {
    clearTokenizerCache();
    parseScreenplay(text);
  });
  parseScreenplay(text);
  let edits = 0;
  const middle = Math.floor(lines.length / 2);
  const warm = time(7, () => {
    const edited = [...lines];
    edited[middle] = `${edited[middle]} x${edits++}`;
    parseScreenplay(edited.join("\n"));
  });
  const tokens = parseScreenplay(text).tokens;
  const structure = time(7, () => buildScriptStructure(tokens));
  const library = libraryWhole ? time(3, () => new Fountain().parse(text, true)) : NaN;

  const f = (ms: number) => (Number.isNaN(ms) ? "   -   " : ms.toFixed(3).padStart(9));
  console.log(
    `${label.padEnd(10)} ${String(text.length).padStart(8)} chars ${String(lines.length).padStart(6)} lines | ` +
      `classify line ${f(perLine)} ms | classify doc ${f(classifyAll)} ms | ` +
      `reparse cold ${f(cold)} ms | reparse after edit ${f(warm)} ms | structure ${f(structure)} ms | ` +
      `fountain-js whole ${f(library)} ms`,
  );
  return { cold, warm, structure };
}

const libraryFourTimes = process.argv.includes("--library-4x");
const script = generateScript(120);
const body = script.slice(script.indexOf("\n\n"));
const fourTimes = script + body + body + body;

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
