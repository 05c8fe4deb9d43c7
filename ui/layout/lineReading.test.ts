// @vitest-environment node
// What the editor shows is what prints: every line is read one way by the editor's element kinds, the
// print tokens, the page (read view and PDF), the scene list, the page map and the Final Draft file;
// Fountain markup that forces an element never prints, and nothing inside a note does.
import { describe, expect, it } from "vitest";
import type { LineKind } from "../screenplay";
import { printed, wordsOf } from "./testing/printed";
import { stageReadings } from "./testing/stageReadings";

interface Case {
  text: string;
  /** The editor's kinds, line by line (the cursor elsewhere). */
  kinds: LineKind[];
  /** The printed text, in reading order (the file's paragraphs hold the same words). */
  prints: string;
  /** The number of pages, where it matters. */
  pages?: number;
}

const CASES: Record<string, Case> = {
  "a note in action over a line of blanks": {
    text: "Before [[a note\n  \nstill note]] after.",
    kinds: ["action", "empty", "action"],
    prints: "Before after.",
  },
  "a note in a speech over a line of blanks": {
    text: "JOHN\nBefore [[a note\n  \nstill note]] after.",
    kinds: ["character", "dialogue", "dialogue", "dialogue"],
    prints: "JOHN Before after.",
  },
  "a sung line with a blank after the tilde": { text: "~ La la la", kinds: ["lyrics"], prints: "La la la" },
  "a sung line with a blank after the tilde, under a cue": {
    text: "MARY\n~ La la la",
    kinds: ["character", "lyrics"],
    prints: "MARY La la la",
  },
  "a sung line inside action": {
    text: "She hums.\n~La la la\nShe stops.",
    kinds: ["action", "lyrics", "action"],
    prints: "She hums. La la la She stops.",
  },
  "a transition after a '!'": {
    text: "She runs.\n\n!CUT TO:\n\nDark.",
    kinds: ["action", "empty", "transition", "empty", "action"],
    prints: "She runs. CUT TO: Dark.",
  },
  "forced action with a blank after the mark": {
    text: "! She runs.\n! HE FALLS.\n\nCUT TO:",
    kinds: ["action", "action", "empty", "transition"],
    prints: "She runs. HE FALLS. CUT TO:",
  },
  "a transition in lower case under action": {
    text: "She runs.\ncut to:\n\nDark.",
    kinds: ["action", "transition", "empty", "action"],
    // The page writes every transition in capitals.
    prints: "She runs. CUT TO: Dark.",
  },
  "headings the public scripts write with EXT/INT. and E/I.": {
    text: "EXT/INT.  SORORITY HOUSE - THE DOORWAY\n\nShe knocks.\n\nE/I. CAR - MOVING\n\nThey drive.",
    kinds: ["scene-heading", "empty", "action", "empty", "scene-heading", "empty", "action"],
    prints: "EXT/INT. SORORITY HOUSE - THE DOORWAY She knocks. E/I. CAR - MOVING They drive.",
  },
  "transitions without their colon or full stop, or in lower case": {
    text: "FADE IN\n\nShe sleeps.\n\nMONTAGE:\n\nShe runs.\n\nEND ON:\n\nShe smiles.\n\nfade out\n\nFADE OUT",
    kinds: ["transition", "empty", "action", "empty", "transition", "empty", "action", "empty", "transition", "empty", "action", "empty", "transition", "empty", "transition"],
    prints: "FADE IN She sleeps. MONTAGE: She runs. END ON: She smiles. FADE OUT FADE OUT",
  },
  "cues with a lower-case extension, a curly apostrophe, an accent or two names": {
    text: "HANS (on the radio)\nCome in.\n\nSTEEL (CONT’D)\nGo.\n\nRENÉE\nBonjour.\n\nJOHN & MARY\nHello.",
    kinds: ["character", "dialogue", "empty", "character", "dialogue", "empty", "character", "dialogue", "empty", "character", "dialogue"],
    prints: "HANS (on the radio) Come in. STEEL (CONT’D) Go. RENÉE Bonjour. JOHN & MARY Hello.",
  },
  "a shot, a sound and a label in capitals over a line are action": {
    text: "SCANNING THE AISLES…\nShe looks up.\n\nBANG!\nThe door flies open.\n\nJOHN:\nHello.",
    kinds: ["action", "action", "empty", "action", "action", "empty", "action", "action"],
    prints: "SCANNING THE AISLES… She looks up. BANG! The door flies open. JOHN: Hello.",
  },
  "a parenthetical after an empty line opens a speech without a cue": {
    text: "JOHN\nHi.\n\n(beat)\nBye.",
    kinds: ["character", "dialogue", "empty", "parenthetical", "dialogue"],
    prints: "JOHN Hi. (beat) Bye.",
  },
  "a note paragraph over several lines": {
    text: "She waits.\n\n[[call the agent\nabout the fee\nbefore noon]]\n\nHe runs.",
    kinds: ["action", "empty", "note", "note", "note", "empty", "action"],
    prints: "She waits. He runs.",
  },
  "a note that never closes ends at the empty line": {
    text: "[[call the agent\nabout the fee\n\nHe runs.",
    kinds: ["note", "note", "empty", "action"],
    prints: "He runs.",
  },
  "an indented page break": {
    text: "She waits.\n\n   ===\n\nHe runs.",
    kinds: ["action", "empty", "synopsis", "empty", "action"],
    prints: "She waits. He runs.",
    pages: 2,
  },
  "a speech over lines of blanks": {
    text: "JOHN\nHi.\n  \nStill me.\n   \nAnd me.\n\nShe leaves.",
    kinds: ["character", "dialogue", "dialogue", "dialogue", "dialogue", "dialogue", "empty", "action"],
    prints: "JOHN Hi. Still me. And me. She leaves.",
  },
  "action over a line of blanks": {
    text: "She waits.\n  \nHe runs.",
    kinds: ["action", "empty", "action"],
    prints: "She waits. He runs.",
  },
};

describe("one reading of every line", { timeout: 120_000 }, () => {
  it.each(Object.entries(CASES))("%s", async (_name, c) => {
    const readings = stageReadings(c.text);
    expect(readings.editor).toEqual(c.kinds);
    expect(readings.problems).toEqual([]);
    const p = await printed(c.text);
    // Page numbers aside ("2." heads the second page).
    expect(p.words.filter((word) => !/^\d+\.$/.test(word))).toEqual(wordsOf(c.prints));
    if (c.pages !== undefined) expect(p.pageCount).toBe(c.pages);
    const fileWords = readings.finalDraft.flatMap(([, text]) => wordsOf(text.replace(/&amp;/g, "&")));
    expect(fileWords.map((w) => w.toUpperCase())).toEqual(wordsOf(c.prints).map((w) => w.toUpperCase()));
  });
});
