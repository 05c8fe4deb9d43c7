// @vitest-environment node
// Every heading and cue the editor shows is a heading or a cue for the scene list, the page map and the
// printed page, and nothing else is, also when writers leave out the blank lines between elements.
import { describe, expect, it } from "vitest";
import { classifyDocument, noteSpans, parseScreenplay, splitLines, type LineKind } from "../screenplay";
import { readTitlePage } from "../screenplay/titlePage";
import { ELEMENT_COLUMNS } from "./geometry";
import { pageMapOfLayout } from "./pageMap";
import { layoutOfTokens } from "./sharedLayout";
import { random, wordsFrom } from "./testing/generateScript";
import { printed, wordsOf } from "./testing/printed";
import { stageReadings } from "./testing/stageReadings";
import type { LayoutItem } from "./types";
import { runnerCaughtUp } from "../../tools/page-tests/runnerTurns";

const PLACES = ["KITCHEN", "HARBOUR", "ROOFTOP", "DINER", "CAR", "FOREST ROAD"];
const CAST = ["MARY", "JOHN", "DETECTIVE RUIZ", "OLD MAN", "ANNA"];

/** A word that only notes hold: it never prints. */
const NOTE_WORD = "Privately";

/**
 * The shapes writers meet daily that the editor and a Fountain tokenizer may read apart: notes over
 * lines (of blanks too), sung lines, forced and unusual transitions and headings, cues with accents,
 * lower-case extensions, curly apostrophes and two names, lines in capitals that are not names, speeches
 * without a cue or over a line of blanks, an indented page break.
 */
function awkwardElement(rnd: () => number, pick: <T>(list: readonly T[]) => T, sentence: (min: number, max: number) => string): string[] {
  const note = () => `${NOTE_WORD} ${sentence(1, 3)}`;
  switch (Math.floor(rnd() * 17)) {
    case 0:
      return pick([
        [`${sentence(2, 4)} [[${note()}`, "  ", `${NOTE_WORD}]] ${sentence(1, 3)}`],
        [`[[${note()}`, sentence(2, 4), `${NOTE_WORD}]]`],
        [`[[${note()}`, `${NOTE_WORD} ${sentence(1, 3)}`],
        [sentence(2, 4), `[[${note()}`, "  ", `${NOTE_WORD}]]`, sentence(2, 4)],
        // A note opened inside action over lines the editor would read otherwise, closed or not.
        [`${sentence(2, 4)} [[${note()}`, NOTE_WORD.toUpperCase(), `${NOTE_WORD}]]`, sentence(2, 4)],
        [`${sentence(2, 4)} [[${note()}`, NOTE_WORD.toUpperCase(), note()],
      ]);
    case 1:
      return [pick(CAST), `${sentence(2, 4)} [[${note()}`, "  ", `${NOTE_WORD}]] ${sentence(1, 3)}`];
    case 2:
      return pick([["~ La la la"], [pick(CAST), "~ La la la"], [sentence(2, 5), "~La la la", sentence(2, 5)]]);
    case 3:
      return [pick(["!CUT TO:", "cut to:", "FADE IN", "FADE OUT", "MONTAGE:", "END ON:", "fade out", "> SMASH CUT"])];
    case 4:
      return [pick(["EXT/INT.  SORORITY HOUSE - THE DOORWAY", "E/I. CAR - MOVING", "INT./EXT. BUS - DAY"])];
    case 5:
      return [pick(["HANS (on the radio)", "STEEL (CONT’D)", "RENÉE", "JOHN & MARY", "ANNA (cont'd)"]), sentence(2, 6)];
    case 6:
      return pick([[pick(["SCANNING THE AISLES…", "BANG!", "JOHN:"]), sentence(2, 6)], [`!!${sentence(2, 5)}`, sentence(2, 5)], [sentence(2, 5), ".CUT TO:", sentence(2, 5)]]);
    case 7:
      return ["(beat)", sentence(2, 6)];
    case 8:
      return ["   ==="];
    case 9:
      return [pick(CAST), sentence(2, 5), pick(["  ", "   "]), sentence(2, 5)];
    case 10:
      return [sentence(2, 5), pick(["  ", " "]), sentence(2, 5)];
    case 11:
      // Notes in capitals, written every way the editor knows, above, inside and after script text.
      return pick([
        [`[[${NOTE_WORD.toUpperCase()} TODO]]`, sentence(2, 5)],
        [`note: ${note()}`, sentence(2, 5)],
        [sentence(2, 5), `// ${note()}`],
        [`[[${note()}]] ${sentence(2, 4)}`],
        [`[[${note()}`, `${NOTE_WORD}]] ${sentence(2, 4)}`],
        [`${sentence(2, 4)} [[${NOTE_WORD.toUpperCase()}]] ${sentence(1, 3)}`],
        [pick(CAST), `[[${note()}]]`, sentence(2, 5)],
        ["[[[x]]]", sentence(2, 4)],
        [`[[${note()} [[${NOTE_WORD}]] ${sentence(1, 3)}]]`],
      ]);
    case 12:
      // Boneyards: cut lines inside speeches and paragraphs, over several lines, and marks inside a line
      // (which the editor shows as text).
      return pick([
        [pick(CAST), `/* ${NOTE_WORD.toUpperCase()} (quietly) */`, sentence(2, 5)],
        [sentence(2, 5), `/* ${note()}`, NOTE_WORD.toUpperCase(), `${NOTE_WORD} */`, sentence(2, 5)],
        [`/* ${note()} */ ${sentence(2, 4)}`],
        [`${sentence(2, 4)} /* open`],
        [`${pick(CAST)} /* x */`, sentence(2, 5)],
        ["CUT TO: /* x */"],
      ]);
    case 13:
      // Emphasis characters inside words and between numbers.
      return pick([
        [`Email john_doe_smith@mail.com ${sentence(1, 3)}`],
        ["2 * 3 * 4 = 24"],
        ["* * *"],
        [pick(CAST), `The glass*es break ${sentence(1, 3)}`],
        [`${sentence(1, 3)} under_score and *bold* words.`],
      ]);
    case 14:
      // Extensions left open, empty and nested parentheses, a lone forced cue, a lone tilde.
      return pick([
        [pick(["MARY (O.S", "JOHN (V.O.", "MARY (CONT'D"]), sentence(2, 5)],
        [pick(CAST), "()", sentence(2, 5)],
        [pick(CAST), "(whispering (quietly))", sentence(2, 5)],
        ["@Hello"],
        ["~"],
      ]);
    case 15:
      // Page breaks and synopses as writers type them, centred text.
      return [pick(["===  ", "===\t", "== double", "=== END ===", "> THE END <"])];
    default:
      return [pick(["RENÉE", "JOHN & MARY", "BANG!"])];
  }
}

/** The lines of blanks writers leave at the end of a block: only two spaces keep a speech going. */
const TRAILING_BLANKS = [" ", "\t", "  ", "   "];

/** A short script of headings, action, speeches and transitions; about a third of its blank lines left out. */
function generatedScript(seed: number): string {
  const rnd = random(seed);
  const { pick, sentence } = wordsFrom(rnd);
  // Each element is a list of lines; elements are separated by a blank line, which is sometimes dropped.
  const elements: string[][] = [];
  if (rnd() < 0.3) {
    // Title pages as public scripts write them: after a cut line, ending in an indented value, with
    // unindented values under a key written without one.
    const title = [pick(["Title: The Long Night", "Title : The Long Night"]), "Author: Sam Writer"];
    elements.push(pick([title, ["/* draft */", ...title], [...title, "Contact:", "   555"], [...title, "Notes:", "FINAL PRODUCTION DRAFT"]]));
  }
  let scene = 0;
  for (let n = 6 + Math.floor(rnd() * 20); n > 0; n--) {
    if (rnd() < 0.3) {
      elements.push(awkwardElement(rnd, pick, sentence));
      continue;
    }
    const roll = rnd();
    if (roll < 0.2) {
      scene++;
      const heading = rnd() < 0.2 ? `.${pick(PLACES)} ${scene}` : `${rnd() < 0.5 ? "INT." : "EXT."} ${pick(PLACES)} ${scene} - ${pick(["DAY", "NIGHT"])}`;
      elements.push([rnd() < 0.2 ? `${heading} #${scene}#` : heading]);
    } else if (roll < 0.45) {
      elements.push(rnd() < 0.3 ? [sentence(3, 8), sentence(3, 8)] : [sentence(4, 12)]);
    } else if (roll < 0.85) {
      // The second cue of a dual pair only right under the speech it pairs with: the tokenizer pairs it with
      // the last speech before it, whatever stands between.
      // A dual marker after any element: it pairs only with a speech right before it.
      const speech = [pick(CAST) + (rnd() < 0.2 ? " ^" : "")];
      if (rnd() < 0.3) speech.push("(quietly)");
      speech.push(sentence(2, 9));
      if (rnd() < 0.2) speech.push(sentence(2, 6).toUpperCase());
      elements.push(speech);
    } else if (roll < 0.92) {
      elements.push([pick(["CUT TO:", "DISSOLVE TO:", "FADE OUT."])]);
    } else {
      // A sound in capitals, alone in its paragraph or above action.
      elements.push(rnd() < 0.5 ? [pick(["SILENCE.", "CRASH."])] : [pick(["SILENCE.", "CRASH."]), sentence(3, 6)]);
    }
  }
  const lines: string[] = [];
  elements.forEach((element, i) => {
    if (i > 0 && rnd() >= 1 / 3) lines.push("");
    lines.push(...element);
    if (i > 0 && rnd() < 0.15) lines.push(pick(TRAILING_BLANKS));
  });
  return lines.join("\n");
}

/**
 * The notes of a text as the editor reads them: those `noteSpans` finds (a "[[" never closed before the
 * next empty line is text).
 */
function shownNoteSpans(text: string): Array<[number, number]> {
  return noteSpans(text);
}

/**
 * How many times the note word stands outside every note as the editor shows it (on a line it does not
 * show as a note, outside the "[[" … "]]" of the text): an unclosed "[[" inside a speech is text.
 */
function shownNoteWords(text: string, kinds: readonly LineKind[]): number {
  // The title page's lines are no part of the script's pages ("note:" is a title key there), and no note
  // of the script's begins on them.
  const title = readTitlePage(splitLines(text));
  const titleEnd = title ? title.start + title.lines.length : 0;
  const bodyStart = splitLines(text).slice(0, titleEnd).reduce((at, line) => at + line.length + 1, 0);
  const spans = shownNoteSpans(text).filter(([start]) => start >= bodyStart);
  const lower = text.toLowerCase();
  const word = NOTE_WORD.toLowerCase();
  let count = 0;
  let line = 0;
  for (let at = 0, found = lower.indexOf(word); found >= 0; found = lower.indexOf(word, found + 1)) {
    for (; at < found; at++) if (text[at] === "\n") line++;
    if (line >= titleEnd && kinds[line] !== "note" && kinds[line] !== "boneyard" && !spans.some(([start, end]) => start <= found && found < end)) count++;
  }
  return count;
}

/** How many times the note word stands in the texts, in any case. */
const noteWordCount = (texts: string[]) => texts.join("\n").toLowerCase().split(NOTE_WORD.toLowerCase()).length - 1;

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

describe("the editor's reading of every line through the pipeline", { timeout: 300_000 }, () => {
  it("agrees on generated scripts with blank lines left out and awkward shapes mixed in", async () => {
    await runnerCaughtUp();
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
      // Every line read one way by every stage, and nothing of a note on the page or in the file.
      const readings = stageReadings(text);
      problems.push(...readings.problems);
      const shown = shownNoteWords(text, readings.editor);
      const count = noteWordCount;
      // A note never closed is text, so its words may make a cue, which a page break repeats above the
      // rest of its speech ("PRIVATELY (CONT'D)"): the repeat is no word of the script's.
      const printedText = readings.printedText.filter((run) => !run.endsWith(" (CONT'D)"));
      if (count(printedText) !== shown) problems.push(`the page prints ${count(printedText)} words of notes, the editor shows ${shown} as text`);
      if (count(readings.finalDraft.map(([, written]) => written)) !== shown) problems.push(`the file holds words of notes`);
      if (problems.length > 0) failures.push(`seed ${seed}: ${problems.join("; ")}\n${JSON.stringify(text)}`);
    }
    expect(failures).toEqual([]);
  });
});

/** Kinds whose lines the page never prints. */
const UNPRINTED = new Set<LineKind>(["note", "boneyard", "synopsis", "section", "empty"]);

/**
 * The words the editor shows as printing: every line of a printing kind outside the title page, without
 * its notes and without the markup that forces its kind.
 */
function editorWords(text: string): string[] {
  const lines = splitLines(text);
  const kinds = classifyDocument(lines);
  let masked = lines.join("\n");
  for (const [start, end] of shownNoteSpans(masked)) masked = masked.slice(0, start) + masked.slice(start, end).replace(/[^\n]/g, " ") + masked.slice(end);
  const title = readTitlePage(lines);
  const titleEnd = title ? title.start + title.lines.length : 0;
  return masked.split("\n").flatMap((line, i) => {
    if (i < titleEnd || UNPRINTED.has(kinds[i])) return [];
    let t = line.trim();
    if (kinds[i] === "scene-heading") t = t.replace(/^\.(?!\.)/, "").replace(/#[\w.-]+#$/, "");
    if (kinds[i] === "character") t = t.replace(/^@/, "").replace(/\^$/, "");
    if (kinds[i] === "action") t = /^>.*<$/.test(t) ? t.slice(1, -1) : t.replace(/^!/, "");
    if (kinds[i] === "lyrics") t = t.replace(/^~/, "");
    if (kinds[i] === "transition") t = t.replace(/^[>!]/, "");
    return wordsOf(t);
  });
}

/**
 * A page's text without what a page break adds to a speech it cuts: the "(MORE)" under its first part and
 * the cue repeated with "(CONT'D)" over the rest.
 */
function withoutContinuation(page: string, before: string | undefined): string {
  const lines = page.split("\n").filter((line) => line.trim() !== "(MORE)");
  const cut = before !== undefined && before.split("\n").some((line) => line.trim() === "(MORE)");
  const repeated = cut ? lines.findIndex((line) => /\(CONT'D\)\s*$/.test(line)) : -1;
  if (repeated >= 0) lines.splice(repeated, 1);
  return lines.join("\n");
}

/**
 * Words compared as the page prints them: in capitals (transitions print so), emphasis marks aside (how
 * "*" and "_" inside words print is the emphasis reading's concern), numbers aside (page and scene
 * numbers).
 */
function comparable(words: string[]): string[] {
  return words
    .map((w) => w.replace(/[*_]/g, "").toUpperCase())
    .filter((w) => w !== "" && !/^\d+\.?$/.test(w));
}

describe("the words the editor shows are the words of the PDF", { timeout: 600_000 }, () => {
  it("on generated scripts with every awkward shape: in order, none lost, none added, no note or cut text", async () => {
    await runnerCaughtUp();
    const failures: string[] = [];
    for (let seed = 1; seed <= 60 && failures.length < 3; seed++) {
      const text = generatedScript(seed);
      const p = await printed(text);
      const pages = p.parsed.tokens[0]?.is_title ? p.pages.slice(1) : p.pages;
      const pdf = comparable(pages.flatMap((page, i) => wordsOf(withoutContinuation(page, pages[i - 1]))));
      const shown = comparable(editorWords(text));
      // The two columns of a dual pair are read side by side from the PDF: compared as a set of words.
      const paired = /\^\s*$/m.test(text);
      const same = paired ? JSON.stringify([...pdf].sort()) === JSON.stringify([...shown].sort()) : JSON.stringify(pdf) === JSON.stringify(shown);
      if (!same) failures.push(`seed ${seed}: PDF ${JSON.stringify(pdf)}\neditor ${JSON.stringify(shown)}\n${JSON.stringify(text)}`);
      if (noteWordCount(pages) !== shownNoteWords(text, classifyDocument(splitLines(text)))) failures.push(`seed ${seed}: note text in the PDF`);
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
