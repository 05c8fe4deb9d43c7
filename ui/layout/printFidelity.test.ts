// @vitest-environment node
// What a writer sees printed: notes, title pages, sections, synopses and emphasis as real scripts write
// them, checked in the structure (tokens, title page, cast) and in the PDF as poppler reads it back.
import { describe, expect, it } from "vitest";
import type { TitlePageFields } from "../screenplay";
import { printed, wordsOf } from "./testing/printed";
import { generateRichScript } from "./testing/richScript";

interface Case {
  text: string;
  /** Token types in order, without the dialogue begin and end markers. */
  types: string[];
  /** Texts printed on the body pages, in this order. */
  prints: string[];
  /** Texts that appear nowhere in the PDF. */
  hidden?: string[];
  /** Texts that print on no body page. */
  offBody?: string[];
  cast?: string[];
  title?: Partial<TitlePageFields>;
  /** Texts printed on the title page. */
  titlePage?: string[];
  bodyPages?: number;
  /** The text keeps a marker that does not pair, so "*" or "_" may print. */
  loneMarker?: boolean;
}

const CASES: Record<string, Case> = {
  "a note over lines of its own under action": {
    text: "INT. ROOM - DAY\n\nShe waits.\n[[\nnote body\n]]\n\nMore.\n",
    types: ["scene_heading", "action", "action"],
    prints: ["INT. ROOM - DAY", "She waits.", "More."],
    hidden: ["note body"],
  },
  "a note that starts inside an action line": {
    text: "She waits. [[first line of a note\nsecond line\n]]",
    types: ["action"],
    prints: ["She waits."],
    hidden: ["first line", "second line"],
  },
  "a note in capitals on lines of its own": {
    text: "She waits.\n\n[[\nCALL THE OFFICE\n]]\n\nMore.",
    types: ["action", "note", "action"],
    prints: ["She waits.", "More."],
    hidden: ["CALL THE OFFICE"],
  },
  "a note over lines inside a speech": {
    text: "JOHN\nHello [[a note\nOVER LINES]] there.\nBye.",
    types: ["character", "dialogue"],
    prints: ["JOHN", "Hello there.", "Bye."],
    hidden: ["OVER LINES", "a note"],
    cast: ["JOHN"],
  },
  "a one-line note right under action": {
    text: "She waits.\n[[TODO fix this]]\nShe leaves.",
    types: ["action"],
    prints: ["She waits.", "She leaves."],
    hidden: ["TODO"],
  },
  "title values on the lines below their keys": {
    text:
      "Title:\nTHE LONG NIGHT\nCredit: written by\nAuthor:\nSam Writer\nSource: a story by Jo Teller\n" +
      "Draft date: 1 May 2026\nContact:\ncontact@example.com\n+1 555 0100\nCopyright: (c) 2026\nNotes:\nFINAL DRAFT\n" +
      "Secret key: keep out\n\nINT. HOUSE - DAY\n\nShe waits.",
    types: ["title", "credit", "author", "source", "draft_date", "contact", "copyright", "notes", "secret_key", "scene_heading", "action"],
    title: {
      title: "THE LONG NIGHT",
      credit: "written by",
      authors: ["Sam Writer"],
      source: "a story by Jo Teller",
      draftDate: "1 May 2026",
      contact: "contact@example.com\n+1 555 0100",
      copyright: "(c) 2026",
      notes: "FINAL DRAFT",
      rest: { secret_key: "keep out" },
    },
    titlePage: ["THE LONG NIGHT", "written by", "Sam Writer", "a story by Jo Teller", "contact@example.com", "+1 555 0100", "1 May 2026", "(c) 2026", "FINAL DRAFT"],
    prints: ["INT. HOUSE - DAY", "She waits."],
    hidden: ["keep out", "Notes:", "Contact:"],
    offBody: ["FINAL DRAFT"],
  },
  "notes of the title page on the line below": {
    text: "Title: Night\nNotes:\nFINAL DRAFT\n\nINT. A - DAY\n\nHi.",
    types: ["title", "notes", "scene_heading", "action"],
    title: { title: "Night", notes: "FINAL DRAFT" },
    titlePage: ["Night", "FINAL DRAFT"],
    prints: ["INT. A - DAY", "Hi."],
    hidden: ["Notes:"],
    offBody: ["FINAL DRAFT"],
  },
  "a title key with no value at all": {
    text: "Title: Night\nNotes:\n\nINT. A - DAY\n\nHi.",
    types: ["title", "notes", "scene_heading", "action"],
    title: { title: "Night", notes: "" },
    prints: ["INT. A - DAY", "Hi."],
    hidden: ["Notes:"],
  },
  "a section directly followed by a synopsis": {
    text: "# Act one\n= The house wakes up\n\nINT. HOUSE - DAY\n\nShe waits.",
    types: ["section", "synopsis", "scene_heading", "action"],
    prints: ["INT. HOUSE - DAY", "She waits."],
    hidden: ["Act one", "wakes up"],
  },
  "a section directly followed by a heading": {
    text: "# Act two\nINT. BARN - NIGHT\n\nHe waits.",
    types: ["section", "scene_heading", "action"],
    prints: ["INT. BARN - NIGHT", "He waits."],
    hidden: ["Act two"],
  },
  "a synopsis inside action": {
    text: "She waits.\n= She is tired of it\nShe leaves.",
    types: ["action", "synopsis", "action"],
    prints: ["She waits.", "She leaves."],
    hidden: ["tired"],
  },
  "a page break right under action": {
    text: "She waits.\n===\nShe leaves.",
    types: ["action", "page_break", "action"],
    prints: ["She waits.", "She leaves."],
    bodyPages: 2,
  },
  "emphasis over the lines of a paragraph": {
    text: "INT. HOUSE - DAY\n\n*She never looks back,\nnot once.*",
    types: ["scene_heading", "action"],
    prints: ["She never looks back,", "not once."],
  },
  "bold over the lines of a speech": {
    text: "MARY\n**I said\nno.** _Twice._",
    types: ["character", "dialogue"],
    prints: ["MARY", "I said", "no. Twice."],
    cast: ["MARY"],
  },
  "a lone marker still prints": {
    text: "Five * three, and a lone _ mark.\n*Open but never closed",
    types: ["action"],
    prints: ["Five * three, and a lone _ mark.", "*Open but never closed"],
    loneMarker: true,
  },
  "a cue longer than its column over a speech": {
    text: "THE VERY LONG NAME OF A CHARACTER WHO HAS MANY TITLES AND HONOURS AND MORE\nWe have met before.",
    types: ["character", "dialogue"],
    prints: ["THE VERY LONG NAME OF A CHARACTER WHO HAS MANY TITLES AND HONOURS AND MORE", "We have met before."],
    cast: ["THE VERY LONG NAME OF A CHARACTER WHO HAS MANY TITLES AND HONOURS AND MORE"],
  },
  "a transition longer than the line": {
    text: "She waits.\n\n> SMASH CUT TO THE OTHER SIDE OF THE WORLD AND BACK AGAIN TO WHERE WE STARTED:\n\nShe leaves.",
    types: ["action", "transition", "action"],
    prints: ["She waits.", "SMASH CUT TO THE OTHER SIDE OF THE WORLD AND BACK AGAIN TO WHERE WE STARTED:", "She leaves."],
  },
};

describe("real scripts print right", { timeout: 60_000 }, () => {
  it.each(Object.entries(CASES))("%s", async (_name, c) => {
    const p = await printed(c.text);
    expect(p.parsed.error).toBeNull();
    expect(p.parsed.tokens.map((t) => t.type).filter((t) => t !== "dialogue_begin" && t !== "dialogue_end")).toEqual(c.types);
    expect(p.cast).toEqual(c.cast ?? []);
    if (c.title) expect(p.structure.titlePage).toMatchObject(c.title);
    else expect(p.structure.titlePage).toBeNull();

    const body = c.title ? p.pages.slice(1) : p.pages;
    expect(body).toHaveLength(c.bodyPages ?? 1);
    expect(p.pageCount).toBe(body.length);
    const bodyText = body.join("\n");
    // In order, each as printed (a line's words may wrap, but stay together).
    const printedWords = wordsOf(bodyText);
    let from = 0;
    for (const text of c.prints) {
      const words = wordsOf(text);
      const at = printedWords.findIndex((_, i) => i >= from && words.every((w, k) => printedWords[i + k] === w));
      expect(at, `"${text}" in ${JSON.stringify(bodyText)}`).toBeGreaterThanOrEqual(0);
      from = at + words.length;
    }
    for (const text of c.titlePage ?? []) expect(p.pages[0]).toContain(text);
    const all = p.pages.join("\n");
    for (const text of c.hidden ?? []) expect(all).not.toContain(text);
    for (const text of c.offBody ?? []) expect(bodyText).not.toContain(text);
    expect(all).not.toMatch(/\[\[|\]\]/);
    expect(p.words.filter((w) => w.startsWith("#") || w.startsWith("="))).toEqual([]);
    if (!c.loneMarker) expect(all).not.toMatch(/[*_]/);
  });
});

describe("generated scripts with every element kind", { timeout: 120_000 }, () => {
  it.each([1, 2, 3, 4, 5])("print every cue and dialogue line in order, and nothing hidden (seed %i)", async (seed) => {
    const script = generateRichScript(8, seed);
    const p = await printed(script.text);
    expect(p.parsed.error).toBeNull();
    // Greedy: each word of what is spoken at its first place after the one before.
    let at = 0;
    for (const word of script.spoken.flatMap(wordsOf)) {
      const found = p.words.indexOf(word, at);
      expect(found, `"${word}" after word ${at}`).toBeGreaterThanOrEqual(0);
      at = found + 1;
    }
    // The right column of dual dialogue prints beside the left one.
    for (const word of script.beside.flatMap(wordsOf)) expect(p.words).toContain(word);
    const all = p.pages.join("\n");
    for (const word of script.hidden) expect(all).not.toContain(word);
    expect(all).not.toMatch(/\[\[|\]\]|\/\*|\*\//);
    expect(p.cast.every((name) => /^[A-Z][A-Z ]*$/.test(name))).toBe(true);
  });
});
