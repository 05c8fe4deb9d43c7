// Every stage of the text pipeline grows linearly with the text, hostile texts included. For each stage
// and family of texts the stage's work at a size n is compared with its work at 8n: linear is 8x and
// quadratic 64x. Work is counted, not timed (see testing/workMeter.ts): the blocks of script code run and
// the characters the built-in string, array and pattern methods read or make. The count does not depend
// on what else the machine does (runs differ by a few tenths of a percent, as the engine compiles code in
// the background), so the bound can sit at twice the linear ratio (room for an n log n stage) and still
// fail a stage that goes back over what it has read; a clock also measured the collector, whose work on a
// large text read linear stages as quadratic on a loaded machine.
// The work on the family's smallest text is a fixed cost and is taken off both counts. n is the first size
// whose work passes MEASURE.leastWork, so what a stage does for each character, not its set-up, is compared.
// A pattern's backtracking is not counted (only what it advances over): the bench command
// (tools/bench/complexity.bench.ts) prints processor times by size, which show it.
import { afterAll, describe, expect, it } from "vitest";
import { FAMILIES, pipelineStages, workGrowthOf } from "../../tools/bench/complexity-cases";
import { readScreenplayFonts } from "./testing/nodeFonts";
import { WorkMeter } from "./testing/workMeter";

const LINEAR = 8;
const BOUND = 2 * LINEAR;
const MEASURE = { factor: LINEAR, smallest: 1024, largest: 64 * 1024, leastWork: 50_000, prepareMs: 20 };

// Started before any stage runs: code compiled from then on counts its blocks.
const meter = new WorkMeter();
afterAll(() => meter.stop());

const stages = pipelineStages(readScreenplayFonts());

describe.each(stages.map((stage) => [stage.name, stage] as const))("%s grows linearly", (_name, stage) => {
  it.each(FAMILIES.map((family) => [family.name, family] as const))("with %s", async (familyName, family) => {
    const { n, base, work, ratio } = await workGrowthOf(meter, stage, family, MEASURE);
    const figures = `${stage.name}, ${familyName}: work ${work[0]} at ${n} characters, ${work[1]} at ${LINEAR * n} (fixed cost ${base} taken off): ${ratio.toFixed(2)}x`;
    console.log(`complexity: ${figures}`);
    expect(ratio, figures).toBeLessThan(BOUND);
  }, 600_000);
});
