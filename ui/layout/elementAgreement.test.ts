// @vitest-environment node
// Every heading and cue the editor shows is a heading or a cue for the scene list, the page map and the
// printed page, and nothing else is, also when writers leave out the blank lines between elements.
import { describe, expect, it } from "vitest";
import { classifyDocument, parseScreenplay, splitLines, type LineKind } from "../screenplay";
import { ELEMENT_COLUMNS } from "./geometry";
import { pageMapOfLayout } from "./pageMap";
import { layoutOfTokens } from "./sharedLayout";
import { random, wordsFrom } from "./testing/generateScript";
import { printed } from "./testing/printed";
import type { LayoutItem } from "./types";

const PLACES = ["KITCHEN", "HARBOUR", "ROOFTOP", "DINER", "CAR", "FOREST ROAD"];
const CAST = ["MARY", "JOHN", "DETECTIVE RUIZ", "OLD MAN", "ANNA"];

/** A short script of headings, action, speeches and transitions; about a third of its blank lines left out. */
function generatedScript(seed: number): string {
  const rnd = random(seed);
  const { pick, sentence } = wordsFrom(rnd);
  // Each element is a list of lines; elements are separated by a blank line, which is sometimes dropped.
  const elements: string[][] = [];
  if (rnd() < 0.3) elements.push(["Title: The Long Night", "Author: Sam Writer"]);
  let scene = 0;
  for (let n = 6 + Math.floor(rnd() * 20); n > 0; n--) {
    const roll = rnd();
    if (roll < 0.2) {
      scene++;
      const heading = rnd() < 0.2 ? `.${pick(PLACES)} ${scene}` : `${rnd() < 0.5 ? "INT." : "EXT."} ${pick(PLACES)} ${scene} - ${pick(["DAY", "NIGHT"])}`;
      elements.push([rnd() < 0.2 ? `${heading} #${scene}#` : heading]);
    } else if (roll < 0.45) {
      elements.push(rnd() < 0.3 ? [sentence(3, 8), sentence(3, 8)] : [sentence(4, 12)]);
    } else if (roll < 0.85) {
      const speech = [pick(CAST) + (rnd() < 0.1 ? " ^" : "")];
      if (rnd() < 0.3) speech.push("(quietly)");
      speech.push(sentence(2, 9));
      if (rnd() < 0.2) speech.push(sentence(2, 6).toUpperCase());
      elements.push(speech);
    } else if (roll < 0.92) {
      elements.push([pick(["CUT TO:", "DISSOLVE TO:", "FADE OUT."])]);
    } else {
      // A sound in capitals, alone in its paragraph or above action. (A line in capitals the editor does not
      // take for a cue, such as "BANG!" or the joint cue "JOHN & MARY", is still a cue to the tokenizer when
      // a line follows it, as the cast relies on; the generator writes none.)
      elements.push(rnd() < 0.5 ? [pick(["SILENCE.", "CRASH."])] : [pick(["SILENCE.", "CRASH."]), sentence(3, 6)]);
    }
  }
  const lines: string[] = [];
  elements.forEach((element, i) => {
    if (i > 0 && rnd() >= 1 / 3) lines.push("");
    lines.push(...element);
  });
  return lines.join("\n");
}

interface Reading {
  headings: number[];
  cues: number[];
}

/** 0-based lines of the headings and cues the editor shows (the cursor elsewhere). */
function editorReading(kinds: readonly LineKind[]): Reading {
  const of = (kind: LineKind) => kinds.flatMap((k, line) => (k === kind ? [line] : []));
  return { headings: of("scene-heading"), cues: of("character") };
}

const CUE_COLUMNS = new Set<number>([ELEMENT_COLUMNS.character.x, ELEMENT_COLUMNS.dual.left.character.x, ELEMENT_COLUMNS.dual.right.character.x]);

/** Every reading of the pipeline after the editor's, for one text. */
function pipelineReading(text: string) {
  const parsed = parseScreenplay(text);
  const layout = layoutOfTokens(parsed.tokens);
  const pageMap = pageMapOfLayout(layout);
  const items: LayoutItem[] = layout.pages.filter((p) => p.kind === "body").flatMap((p) => p.items);
  const printedAt = (line: number) => items.filter((item) => item.line === line);
  const located = (type: string) => parsed.tokens.filter((t) => t.type === type).map((t) => t.source_line);
  return {
    parsed,
    tokens: { headings: located("scene_heading"), cues: located("character") },
    sceneLines: parsed.scenes.map((s) => s.lineNumber - 1),
    scenePages: [...pageMap.scenePages.keys()],
    linePages: pageMap.linePages,
    printedAt,
  };
}

describe("the editor's headings and cues through the pipeline", { timeout: 120_000 }, () => {
  it("agree on generated scripts with blank lines left out", () => {
    const failures: string[] = [];
    for (let seed = 1; seed <= 1500 && failures.length < 5; seed++) {
      const text = generatedScript(seed);
      const lines = splitLines(text);
      const editor = editorReading(classifyDocument(lines));
      const p = pipelineReading(text);
      const problems: string[] = [];
      if (JSON.stringify(p.tokens) !== JSON.stringify(editor)) problems.push(`tokens ${JSON.stringify(p.tokens)} editor ${JSON.stringify(editor)}`);
      if (JSON.stringify(p.sceneLines) !== JSON.stringify(editor.headings)) problems.push(`scene list ${JSON.stringify(p.sceneLines)}`);
      if (p.scenePages.length !== editor.headings.length) problems.push(`page map scenes ${JSON.stringify(p.scenePages)}`);
      for (const line of editor.headings) {
        const runs = p.printedAt(line);
        if (p.linePages[line] === undefined || runs.length === 0 || runs[0].x !== ELEMENT_COLUMNS.sceneHeading.x) problems.push(`heading line ${line} printed ${JSON.stringify(runs)}`);
      }
      for (const line of editor.cues) {
        const runs = p.printedAt(line);
        if (p.linePages[line] === undefined || runs.length !== 1 || !CUE_COLUMNS.has(runs[0].x)) problems.push(`cue line ${line} printed ${JSON.stringify(runs)}`);
      }
      if (problems.length > 0) failures.push(`seed ${seed}: ${problems.join("; ")}\n${JSON.stringify(text)}`);
    }
    expect(failures).toEqual([]);
  });
});

describe("lines written without blank lines between them, printed", { timeout: 60_000 }, () => {
  it.each<[string, string, number[], string[]]>([
    // text, the scene list's lines, the PDF's lines
    ["a heading over a cue", "INT. HOUSE - DAY\nJOHN\nHello.", [1], ["INT. HOUSE - DAY", "JOHN", "Hello."]],
    ["a heading over a heading", "INT. A - DAY\nEXT. B - NIGHT", [1, 2], ["INT. A - DAY", "EXT. B - NIGHT"]],
    ["a forced heading over action", ".CAFE\nShe waits.", [1], ["CAFE", "She waits."]],
    ["a forced heading under action, which is action", "Light runs.\n.HOUSE", [], ["Light runs.", ".HOUSE"]],
    ["a heading under action", "Light runs.\nINT. HOUSE - DAY\nShe waits.", [2], ["Light runs.", "INT. HOUSE - DAY", "She waits."]],
    ["a heading over a parenthetical line", "INT. HOUSE - DAY\n(beat)", [1], ["INT. HOUSE - DAY", "(beat)"]],
  ])("%s", async (_name, text, scenes, printedLines) => {
    const p = await printed(text);
    expect(p.parsed.scenes.map((s) => s.lineNumber)).toEqual(scenes);
    expect([...p.pageMap.scenePages.keys()]).toEqual(scenes.map((_, i) => i + 1));
    const kinds = classifyDocument(splitLines(text));
    expect(scenes.map((line) => kinds[line - 1])).toEqual(scenes.map(() => "scene-heading"));
    // Each line on a line of its own on the page, the heading at the action's margin and the cue indented.
    const pageLines = p.pages.join("\n").split("\n").filter((line) => line.trim() !== "");
    expect(pageLines.map((line) => line.trim())).toEqual(printedLines);
    const cue = pageLines.find((line) => line.trim() === "JOHN");
    if (cue) expect(cue.length - cue.trimStart().length).toBeGreaterThan(pageLines[0].length - pageLines[0].trimStart().length);
  });
});
