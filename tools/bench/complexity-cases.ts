// The texts and stages of the complexity guard and its benchmark: families of hostile texts that can be
// made at any size, and each stage of the text pipeline run on its own, its input made beforehand from
// the text, so a stage whose cost grows faster than the text shows in its own figures.

import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { screenplayElementStyling } from "../../ui/editor/elementStyling";
import { screenplayLayoutExtension } from "../../ui/editor/screenplayLayout";
import { fountainToFinalDraft } from "../../ui/formats/finalDraftWriter";
import { drawScreenplayPdfReporting } from "../../ui/layout/drawScreenplayPdf";
import { layoutScreenplay } from "../../ui/layout/layoutScreenplay";
import { countedPageMap } from "../../ui/layout/pageMap";
import type { ScreenplayFonts } from "../../ui/layout/screenplayFonts";
import type { ScreenplayLayout } from "../../ui/layout/types";
import { wrapText } from "../../ui/layout/wrapText";
import { classifyDocument, type LineKind } from "../../ui/screenplay/classifier";
import { splitLines } from "../../ui/screenplay/lines";
import { parseScreenplay } from "../../ui/screenplay/parse";
import { prepareLines } from "../../ui/screenplay/prepare";
import { buildScriptStructure } from "../../ui/screenplay/structure";
import { clearTokenizerCache, tokenizePreparedLines } from "../../ui/screenplay/tokenizer";
import type { ScriptToken } from "../../ui/screenplay/types";

/** A text of about `size` characters made of one piece said again and again. */
function repeated(size: number, piece: (i: number) => string, head = "", tail = ""): string {
  const parts = [head];
  let length = head.length + tail.length;
  for (let i = 0; length < size; i++) {
    const p = piece(i);
    parts.push(p);
    length += p.length;
  }
  parts.push(tail);
  return parts.join("");
}

export interface Family {
  name: string;
  /** A text of about `size` characters. */
  make: (size: number) => string;
}

const CJK = "春眠不覺曉處處聞啼鳥夜來風雨聲花落知多少";
// Thai words without blanks between them, and a stretch no dictionary word ends in.
const THAI = "ผมจะไปเดินเล่นที่สวนสาธารณะใกล้บ้านตอนเย็นครับกขฃคฅฆงจฉชซฌญฎฏฐฑฒณ";

/** Texts shaped to make a stage go back over what it has read. */
export const FAMILIES: readonly Family[] = [
  { name: "one long word", make: (n) => "a".repeat(n) },
  { name: "one long line", make: (n) => repeated(n, (i) => (i % 2 ? "rain " : "window ")) },
  { name: "many short lines", make: (n) => repeated(n, (i) => `Line ${i % 10}.\n`) },
  { name: "many notes", make: (n) => repeated(n, () => "She waits [[a note]] by the door.\n\n") },
  { name: "unclosed notes, one line", make: (n) => repeated(n, () => "[[a ") },
  { name: "unclosed notes, many lines", make: (n) => repeated(n, () => "[[open\n\n") },
  // One paragraph of lines that each leave a "[[" open, none closed: whether each closes is one question.
  { name: "unclosed notes, one paragraph", make: (n) => repeated(n, (i) => (i % 2 ? "He waits [[ a\n" : "[[b\n")) },
  { name: "unclosed boneyards, one line", make: (n) => repeated(n, () => "/*a ") },
  { name: "unclosed boneyard, many lines", make: (n) => repeated(n, () => "He runs.\n\n", "/*\n") },
  { name: "runs of blank lines", make: (n) => repeated(n, () => `Then.${"\n".repeat(60)}`) },
  { name: "blanks in one line", make: (n) => `Then ${" ".repeat(Math.max(0, n - 10))} now.` },
  { name: "deep emphasis", make: (n) => repeated(n, () => "*_**_*") + " word" },
  { name: "cues without speech", make: (n) => repeated(n, () => "MARY\n\n") },
  { name: "CJK without blanks", make: (n) => repeated(n, (i) => CJK[i % CJK.length]) },
  { name: "Thai without blanks", make: (n) => repeated(n, () => THAI) },
];

/** One stage of the pipeline: its input made from the text (not timed), then its work (timed). */
export interface Stage<Input = unknown> {
  name: string;
  /** Base size of the texts it is measured on: large enough that the work, not its overhead, counts. */
  size: number;
  prepare: (text: string) => Input;
  run: (input: Input) => unknown;
  /** Whether it needs a document (the editor). */
  needsDom?: boolean;
}

function tokensOf(text: string): ScriptToken[] {
  clearTokenizerCache();
  return parseScreenplay(text).tokens;
}

const stage = <Input>(s: Stage<Input>): Stage => s as Stage;

/** The stages of the text pipeline in their order. `fonts` is needed for the PDF stage only. */
export function pipelineStages(fonts: ScreenplayFonts | null): Stage[] {
  const stages: Stage[] = [
    stage({
      name: "line reading",
      size: 64 * 1024,
      prepare: (text) => splitLines(text),
      run: (lines: string[]) => classifyDocument(lines),
    }),
    stage({
      name: "preparation",
      size: 64 * 1024,
      prepare: (text) => {
        const lines = splitLines(text);
        return { lines, kinds: classifyDocument(lines) };
      },
      run: ({ lines, kinds }: { lines: string[]; kinds: LineKind[] }) => prepareLines(lines, kinds),
    }),
    stage({
      name: "tokenizer",
      size: 32 * 1024,
      prepare: (text) => {
        const lines = splitLines(text);
        return prepareLines(lines, classifyDocument(lines));
      },
      run: (prepared: string[]) => {
        clearTokenizerCache();
        return tokenizePreparedLines(prepared);
      },
    }),
    stage({
      name: "whole parse",
      size: 32 * 1024,
      prepare: (text) => text,
      run: (text: string) => {
        clearTokenizerCache();
        return parseScreenplay(text);
      },
    }),
    stage({
      name: "layout",
      size: 32 * 1024,
      prepare: tokensOf,
      run: (tokens: ScriptToken[]) => layoutScreenplay(buildScriptStructure(tokens)),
    }),
    stage({
      name: "wrap",
      size: 32 * 1024,
      prepare: (text) => splitLines(text),
      run: (lines: string[]) => {
        let count = 0;
        for (const line of lines) count += wrapText(line, 60).length;
        return count;
      },
    }),
    stage({
      name: "pagination",
      size: 32 * 1024,
      prepare: tokensOf,
      // A copy of the list each time: the structure made for a list is kept for that list.
      run: (tokens: ScriptToken[]) => countedPageMap([...tokens]),
    }),
    stage({
      name: "Final Draft",
      size: 32 * 1024,
      prepare: (text) => text,
      run: (text: string) => {
        clearTokenizerCache();
        return fountainToFinalDraft(text);
      },
    }),
    stage({
      name: "editor styling",
      size: 32 * 1024,
      needsDom: true,
      prepare: (text) => text,
      run: (text: string) => {
        const parent = document.createElement("div");
        document.body.append(parent);
        const view = new EditorView({
          state: EditorState.create({ doc: text, extensions: [screenplayElementStyling(), screenplayLayoutExtension(true)] }),
          parent,
        });
        // A keystroke at the top and one at the end: each reclassifies what it changes.
        view.dispatch({ changes: { from: 0, insert: "x" } });
        view.dispatch({ changes: { from: view.state.doc.length, insert: "\nEND." } });
        const kinds = view.state.doc.lines;
        view.destroy();
        parent.remove();
        return kinds;
      },
    }),
  ];
  if (fonts) {
    stages.splice(
      stages.findIndex((s) => s.name === "Final Draft"),
      0,
      stage({
        name: "PDF",
        size: 16 * 1024,
        prepare: (text) => layoutScreenplay(buildScriptStructure(tokensOf(text))),
        run: (layout: ScreenplayLayout) => drawScreenplayPdfReporting(layout, { fonts, title: "Bench", author: null, highlightParts: [], highlightSubject: null }),
      }),
    );
  }
  return stages;
}

/**
 * The fastest of `runs` samples, each `reps` runs of the stage on a prepared input, in milliseconds of the
 * process's processor time: a busy machine that shares the processor out stretches the time on the clock,
 * of long runs more surely than short ones, but not the work done.
 */
export async function fastestRun(stage: Stage, input: unknown, runs: number, reps = 1): Promise<number> {
  let best = Infinity;
  for (let r = 0; r < runs; r++) {
    const start = process.cpuUsage();
    for (let k = 0; k < reps; k++) await stage.run(input);
    const used = process.cpuUsage(start);
    best = Math.min(best, (used.user + used.system) / 1000);
    // Back to the event loop between samples: a test runner's messages wait on it.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return best;
}

export interface WorkGrowth {
  /** The smaller size, in characters. */
  n: number;
  /** The work of the stage on the family's smallest text (its fixed cost), taken off both counts. */
  base: number;
  /** The work at n and at factor × n, beyond the fixed cost. */
  work: [number, number];
  ratio: number;
}

/**
 * How a stage's work (counted, see WorkMeter) grows from a size n to `factor` times n on one family.
 * The work on the family's smallest text is a fixed cost (a view made, a file's frame) and is taken off
 * both counts, so it does not hide growth. n is the first size from `smallest` (doubling, up to
 * `largest`) whose work passes `leastWork`, or at which making the input takes `prepareMs` (an earlier
 * stage that is slow on the family must not make the measure slow); a count below `leastWork` is taken
 * as `leastWork`, so a stage that does next to nothing with a family is not judged on a few steps.
 */
export async function workGrowthOf(
  meter: { measure: (run: () => unknown) => Promise<number> },
  stage: Stage,
  family: Family,
  { factor, smallest, largest, leastWork, prepareMs }: { factor: number; smallest: number; largest: number; leastWork: number; prepareMs: number },
): Promise<WorkGrowth> {
  const made = (size: number) => {
    const start = performance.now();
    const input = stage.prepare(family.make(size));
    return { input, took: performance.now() - start };
  };
  // A first run fills what the stage makes once (caches, compiled patterns); the second is counted. Back
  // to the event loop before each: a test runner's messages wait on it.
  const workOn = async (input: unknown) => {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await stage.run(input);
    return meter.measure(() => stage.run(input));
  };
  let n = smallest;
  let { input, took } = made(n);
  // What a stage makes on its first text with something in it (tables, patterns) is made here, and the
  // fixed cost is counted after it.
  await stage.run(input);
  const base = await workOn(made(0).input);
  // A text that gives the stage nothing to do can count a few steps fewer than the smallest text.
  const beyondBase = async (input: unknown) => Math.max(0, (await workOn(input)) - base);
  let small = await beyondBase(input);
  while (n < largest && small < leastWork && took < prepareMs) {
    n *= 2;
    ({ input, took } = made(n));
    small = await beyondBase(input);
  }
  const large = await beyondBase(made(factor * n).input);
  return { n, base, work: [small, large], ratio: large / Math.max(small, leastWork) };
}
