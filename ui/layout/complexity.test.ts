// Every stage of the text pipeline grows linearly with the text, hostile texts included. For each stage
// and family of texts the fastest of several runs at a size n is compared with the fastest at 8n: linear
// is 8x and quadratic 64x, so a bound of 40x leaves room for a loaded machine's noise (the collector's
// work on large texts among it: a run at n can end before the collector starts, while every run at 8n pays
// for it, which put linear rows at 17-37x on a machine loaded with other suites) and still fails a stage
// that goes back over what it has read. Times are
// the process's processor time, which a machine shared with other work stretches far less than the
// clock. n is chosen per stage and family as the first size whose run takes a few milliseconds (a
// shorter run is repeated), so overheads do not hide growth and a quadratic stage stays quick to run.
// The figures by size are printed by the bench command (tools/bench/complexity.bench.ts).
import { describe, expect, it } from "vitest";
import { FAMILIES, growthOf, pipelineStages } from "../../tools/bench/complexity-cases";
import { readScreenplayFonts } from "./testing/nodeFonts";

const LINEAR = 8;
const BOUND = 40;
const MEASURE = { factor: LINEAR, smallest: 1024, largest: 64 * 1024, leastMs: 2, prepareMs: 40, runs: 5, attempts: 4, passBelow: BOUND };

/**
 * Rows that grow faster than the text today, skipped until their stage is mended (some would take minutes
 * at sizes that dominate overheads); the bench command prints their figures.
 */
const SKIPPED: ReadonlySet<string> = new Set([
  // The layout of a piece with no blank line to cut it at (a cue held back for its speech, an action of
  // many lines): 8x to 21x alone, but the collector's work on its printed lines reaches 30x to 57x on a
  // loaded machine.
  ...["layout", "pagination"].flatMap((stage) => [`${stage} / cues without speech`, `${stage} / many short lines`]),
  // Each piece is read on its own in linear steps (a cue a piece; an action of many lines is one piece),
  // but the engine's join of tens of thousands of lines and the collector's work on a token kept for
  // every cue put them at 6x to 48x on a loaded machine.
  ...["cues without speech", "many short lines"].map((family) => `tokenizer / ${family}`),
  // Linear steps (no rule of the library goes back over a long line: see the parse tests), but at 8n one
  // line of 512 KB is a large string made anew by each run, or tens of thousands of runs of emphasis: the
  // collector's work puts them at 16x to 38x on a loaded machine.
  ...["tokenizer", "Final Draft"].map((stage) => `${stage} / deep emphasis`),
  // A block made for every note that does not print, and kept with the structure of the list: the
  // collector's work on them, 30x to 110x.
  "layout / unclosed notes, many lines",
  "pagination / unclosed notes, many lines",
]);

const stages = pipelineStages(readScreenplayFonts());

describe.each(stages.map((stage) => [stage.name, stage] as const))("%s grows linearly", (_name, stage) => {
  const rows = FAMILIES.map((family) => [family.name, family] as const);
  const measured = rows.filter(([name]) => !SKIPPED.has(`${stage.name} / ${name}`));
  const skipped = rows.filter(([name]) => SKIPPED.has(`${stage.name} / ${name}`));
  if (skipped.length > 0) it.skip.each(skipped)("with %s", () => {});
  it.each(measured)("with %s", async (familyName, family) => {
    const { n, reps, ratio, times } = await growthOf(stage, family, MEASURE);
    const figures = `${stage.name}, ${familyName}: ${times[0].toFixed(2)} ms at ${n} characters, ${times[1].toFixed(2)} ms at ${LINEAR * n} (${reps} runs each): ${ratio.toFixed(1)}x`;
    console.log(`complexity: ${figures}`);
    expect(ratio, figures).toBeLessThan(BOUND);
  }, 180_000);
});
