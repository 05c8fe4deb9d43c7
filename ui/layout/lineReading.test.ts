// @vitest-environment node
// What the editor shows is what prints: every line is read one way by the editor's element kinds, the
// print tokens, the page (read view and PDF), the scene list, the page map and the Final Draft file;
// Fountain markup that forces an element never prints, and nothing inside a note does.
import { describe, expect, it } from "vitest";
import type { LineKind } from "../screenplay";
import { isTitlePageLine } from "../editor/titlePage";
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
  /** The cast, where it matters. */
  cast?: string[];
  /** The Final Draft file's words, where they stand otherwise than on the page (a dual pair, a title page). */
  file?: string;
}

const SPEECH_BEFORE_EMPTY = ["character", "dialogue", "empty", "empty", "action"] satisfies LineKind[];
const NEXT_CUE = ["character", "dialogue", "empty", "character", "dialogue", "empty"] satisfies LineKind[];
const PAIRED_ACROSS = ["character", "dialogue", "empty", "", "empty", "character", "dialogue"];

/**
 * A "[[" left open above a line cut out inside a paragraph or a speech is text as typed, the rest of its
 * line too; the cut line ends no note and closes none, and the lines below keep their places.
 */
const OPEN_NOTES_OVER_CUT_LINES: Record<string, Case> = {
  "a '[[' left open over a cut line in action": {
    text: "INT. ROOM - DAY\n\nShe waits [[ unclosed and more\n/* cut */\nShe goes.",
    kinds: ["scene-heading", "empty", "action", "boneyard", "action"],
    prints: "INT. ROOM - DAY She waits [[ unclosed and more She goes.",
  },
  "a '[[' left open over two cut lines in action": {
    text: "She waits [[ open\n/* a */\n/* b */\nShe goes.",
    kinds: ["action", "boneyard", "boneyard", "action"],
    prints: "She waits [[ open She goes.",
  },
  "a '[[' left open over a cut of two lines": {
    text: "She waits [[ open\n/* a\nb */\nShe goes.",
    kinds: ["action", "boneyard", "boneyard", "action"],
    prints: "She waits [[ open She goes.",
  },
  "a '[[' alone over a cut line": { text: "She waits.\n[[\n/* cut */\nHe runs.", kinds: ["action", "action", "boneyard", "action"], prints: "She waits. [[ He runs." },
  "a '[[' left open over a cut line in a speech": {
    text: "JOHN\nHi [[ open\n/* (quietly) */\nBye.",
    kinds: ["character", "dialogue", "boneyard", "dialogue"],
    prints: "JOHN Hi [[ open Bye.",
  },
  "a '[[' left open over two cut lines in a speech": {
    text: "JOHN\nHi [[ open\n/* a */\n/* b */\n(quietly)\nBye.",
    kinds: ["character", "dialogue", "boneyard", "boneyard", "parenthetical", "dialogue"],
    prints: "JOHN Hi [[ open (quietly) Bye.",
  },
  "a '[[' left open over a cut line, a note after it": {
    text: "She waits [[ open\n/* cut */\n[[a note]] She goes.",
    kinds: ["action", "boneyard", "action"],
    prints: "She waits [[ open She goes.",
  },
  "a '[[' left open over a cut line, a ']]' below it": {
    text: "She waits [[ open\n/* cut */\nx ]] here.",
    kinds: ["action", "boneyard", "action"],
    prints: "She waits [[ open x ]] here.",
  },
  "a note opened over a cut line and closed below it": {
    text: "She [[note\n/* cut */\nends]] here.",
    kinds: ["action", "boneyard", "action"],
    prints: "She [[note ends]] here.",
  },
  "a note over lines closed over a cut line": {
    text: "She waits [[a\nb]]\n/* cut */\nShe goes.",
    kinds: ["action", "note", "boneyard", "action"],
    prints: "She waits She goes.",
  },
  "notes next to a cut line": {
    text: "She waits [[a]]\n/* cut */\nShe goes [[b]] now.",
    kinds: ["action", "boneyard", "action"],
    prints: "She waits She goes now.",
  },
  // The writer's own paragraph separator before an empty note is no cut line: the note closes the "[[".
  "a paragraph separator and an empty note under a '[[' left open": {
    text: "She waits [[ open\n\u2029[[]]\nShe goes.",
    kinds: ["action", "note", "action"],
    prints: "She waits She goes.",
  },
};

/** Lines cut out beside a kept blank line of a speech: the speech's lines below keep their places. */
const CUT_LINES_BESIDE_KEPT_BLANKS: Record<string, Case> = {
  "a cut line over a kept blank line": {
    text: "JOHN\nHi\n/* cut */\n  \nBye.",
    kinds: ["character", "dialogue", "boneyard", "dialogue", "dialogue"],
    prints: "JOHN Hi Bye.",
  },
  "a cut line under a kept blank line": {
    text: "JOHN\nHi\n  \n/* cut */\nBye.",
    kinds: ["character", "dialogue", "dialogue", "boneyard", "dialogue"],
    prints: "JOHN Hi Bye.",
  },
  "cut lines between kept blank lines, a '[[' left open above": {
    text: "JOHN\nHi [[ open\n/* a */\n  \n/* b */\n  \nBye.",
    kinds: ["character", "dialogue", "boneyard", "dialogue", "boneyard", "dialogue", "dialogue"],
    prints: "JOHN Hi [[ open Bye.",
  },
};

/**
 * Lines the editor showed one way and the print took another: notes opened inside a line, title pages
 * after a cut line or ending in a line the body begins with, lines found at no source line, the writer's
 * own characters of the range the preparation marks with, combining accents in a cue.
 */
const LINES_READ_TWO_WAYS: Record<string, Case> = {
  "a note opened inside action and closed lines later": {
    text: "She waits [[note\nJOHN\nHello]]\nHe runs.",
    kinds: ["action", "note", "note", "action"],
    prints: "She waits He runs.",
  },
  // No "]]" before the empty line: the "[[" is text, and the lines below are the script's.
  "a note opened inside action that never closes": {
    text: "She waits [[note\nJOHN\nHello\n\nHe runs.",
    kinds: ["action", "character", "dialogue", "empty", "action"],
    prints: "She waits [[note JOHN Hello He runs.",
    cast: ["JOHN"],
  },
  "a note opened inside action left open at the paragraph's end": {
    text: "She waits [[note\n\nHe runs.",
    kinds: ["action", "empty", "action"],
    prints: "She waits [[note He runs.",
  },
  "a note opened inside a speech over a parenthetical, and the speech after it": {
    text: "JOHN\nHi [[note\n(quietly)\nmore]] there.\nBye.",
    kinds: ["character", "dialogue", "note", "dialogue", "dialogue"],
    prints: "JOHN Hi there. Bye.",
  },
  "a note with a note inside it, alone on its line": { text: "[[a [[b]] c]]", kinds: ["action"], prints: "c]]" },
  "a title page after a cut line": {
    text: "/* draft */\nTitle: X\n\nShe waits.",
    kinds: ["boneyard", "action", "empty", "action"],
    prints: "X She waits.",
    file: "She waits.",
  },
  ...Object.fromEntries(
    [
      ["a cue", "BOB\nHi.", ["character", "dialogue"], "BOB Hi."],
      ["a heading", "INT. ROOF", ["scene-heading"], "INT. ROOF"],
    ].map(([name, body, kinds, prints]): [string, Case] => [
      `${name} right under an indented title value`,
      { text: `Contact:\n   555\n${body}`, kinds: ["action", "action", ...(kinds as LineKind[])], prints: `555 ${prints}`, file: prints as string },
    ]),
  ),
  "unindented values under a title key written without one": {
    text: "Notes:\nFINAL PRODUCTION DRAFT\nJune 2024\n\nShe waits.",
    kinds: ["action", "action", "action", "empty", "action"],
    prints: "FINAL PRODUCTION DRAFT June 2024 She waits.",
    file: "She waits.",
  },
  "a heading under a title value that repeats it": {
    text: "Title: X\n\tINT. ROOF - DAY\nINT. ROOF - DAY",
    kinds: ["action", "action", "scene-heading"],
    prints: "X INT. ROOF - DAY INT. ROOF - DAY",
    file: "INT. ROOF - DAY",
  },
  "action forced over a '!' of its own": {
    text: "!!She waits.\nHe runs.",
    kinds: ["action", "action"],
    prints: "!She waits. He runs.",
  },
  "a transition written with a full stop before it": {
    text: "She waits.\n.CUT TO:\nHe runs.",
    kinds: ["action", "transition", "action"],
    prints: "She waits. .CUT TO: He runs.",
  },
  // The writer's own characters of the range the print marks its work with are kept as typed, in their
  // places (the PDF's font has no glyph for them: each stands there as "?").
  "the writer's own U+FDD5 and U+FDD6 in action": {
    text: "Bob\uFDD5 runs\uFDD6 off.",
    kinds: ["action"],
    prints: "Bob? runs? off.",
    file: "Bob\uFDD5 runs\uFDD6 off.",
  },
  "the writer's own U+FDD4 as a speech": { text: "BOB\n\uFDD4", kinds: ["character", "dialogue"], prints: "BOB ?", file: "BOB \uFDD4" },
  "the writer's own U+FDD0 and U+FDD7 in action": {
    text: "She \uFDD0 runs\uFDD70.",
    kinds: ["action"],
    prints: "She ? runs?0.",
    file: "She \uFDD0 runs\uFDD70.",
  },
  "a cue written with a combining accent": {
    text: "RENE\u0301E\nBonjour.",
    kinds: ["character", "dialogue"],
    // The PDF composes the accent with its letter, a glyph the screenplay font has.
    prints: "RENÉE Bonjour.",
    file: "RENE\u0301E Bonjour.",
    cast: ["RENE\u0301E"],
  },
};

/**
 * A "[[" is a note only where its "]]" follows before the next empty line (Fountain's two spaces are no
 * empty line); without it the "[[" is text as typed, and so is everything after it.
 */
const UNCLOSED_NOTES: Record<string, Case> = {
  "a speech with a note never closed": {
    text: "JOHN\nHello [[never closed\nThere.",
    kinds: ["character", "dialogue", "dialogue"],
    prints: "JOHN Hello [[never closed There.",
  },
  "a cue and a sung line under a note never closed": {
    text: "She waits [[ never closed\nBOB\n~La la",
    kinds: ["action", "character", "lyrics"],
    prints: "She waits [[ never closed BOB La la",
    cast: ["BOB"],
  },
  "a note never closed over the lines of its paragraph": {
    text: "This is not [[\na proper\nnote\n\nbecause…",
    kinds: ["action", "action", "action", "empty", "action"],
    prints: "This is not [[ a proper note because…",
  },
  "the same note closed on its last line": {
    text: "This is [[\na proper\nnote]]\n\nbecause…",
    kinds: ["action", "note", "note", "empty", "action"],
    prints: "This is because…",
  },
  "a note line closed only after an empty line": {
    text: "[[call the agent\n\nabout the fee]]\nHe runs.",
    kinds: ["action", "empty", "action", "action"],
    prints: "[[call the agent about the fee]] He runs.",
  },
  "a note in a speech closed only after an empty line": {
    text: "JOHN\nHi [[call\n\nthe agent]] now.",
    kinds: ["character", "dialogue", "empty", "action"],
    prints: "JOHN Hi [[call the agent]] now.",
  },
  "a closed note, then one never closed": {
    text: "[[a]] [[b\nHe runs.",
    kinds: ["action", "action"],
    prints: "[[b He runs.",
  },
  "a closing pair alone": { text: "She waits.\n]]\nHe runs.", kinds: ["action", "action", "action"], prints: "She waits. ]] He runs." },
  "an opening at the end of the last line": { text: "She waits.\n\nHe runs. [[", kinds: ["action", "empty", "action"], prints: "She waits. He runs. [[" },
  "a note never closed, with CRLF": {
    text: "JOHN\r\nHello [[never closed\r\nThere.\r\n\r\nShe waits [[x\r\n\r\ny]] now.",
    kinds: ["character", "dialogue", "dialogue", "empty", "action", "empty", "action"],
    prints: "JOHN Hello [[never closed There. She waits [[x y]] now.",
  },
  // Fountain's own notes: one inside a line of action, one on a line of its own, and one that goes on
  // over a line of two spaces.
  "Fountain's notes: inside action, on their own line, over two spaces": {
    text: [
      "INT. TRAIN STATION - NIGHT",
      "",
      "The room is grey. [[Mention the smell?]] A light flickers.",
      "",
      "[[Is this scene needed?]]",
      "",
      "His hair gleamed in the sun [[or was it the lamp",
      "  ",
      "which one?]]",
      "",
      "He leaves.",
    ].join("\n"),
    kinds: ["scene-heading", "empty", "action", "empty", "note", "empty", "action", "note", "note", "empty", "action"],
    prints: "INT. TRAIN STATION - NIGHT The room is grey. A light flickers. His hair gleamed in the sun He leaves.",
  },
};

const CASES: Record<string, Case> = {
  "a note in action over a line of blanks": {
    text: "Before [[a note\n  \nstill note]] after.",
    // The line of blanks is inside the note.
    kinds: ["action", "note", "action"],
    prints: "Before after.",
  },
  "a note in a speech over a line of blanks": {
    text: "JOHN\nBefore [[a note\n  \nstill note]] after.",
    // The line of blanks is inside the note.
    kinds: ["character", "dialogue", "note", "dialogue"],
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
  "a note that never closes is text, as typed": {
    text: "[[call the agent\nabout the fee\n\nHe runs.",
    kinds: ["action", "action", "empty", "action"],
    prints: "[[call the agent about the fee He runs.",
  },
  "an indented page break": {
    text: "She waits.\n\n   ===\n\nHe runs.",
    kinds: ["action", "empty", "synopsis", "empty", "action"],
    prints: "She waits. He runs.",
    pages: 2,
  },
  // Only Fountain's two spaces keep a speech going; three blanks are an empty line.
  "a speech over lines of blanks": {
    text: "JOHN\nHi.\n  \nStill me.\n   \nAnd me.\n\nShe leaves.",
    kinds: ["character", "dialogue", "dialogue", "dialogue", "empty", "action", "empty", "action"],
    prints: "JOHN Hi. Still me. And me. She leaves.",
  },
  "action over a line of blanks": {
    text: "She waits.\n  \nHe runs.",
    kinds: ["action", "empty", "action"],
    prints: "She waits. He runs.",
  },
  // A line of blanks at the end of a speech: the speech prints whatever the blanks are.
  ...Object.fromEntries(
    [
      ["one blank", " "],
      ["a tab", "\t"],
      ["three blanks", "   "],
    ].map(([name, blanks]): [string, Case] => [
      `a speech ending in a line of ${name}`,
      { text: `JOHN\nHello.\n${blanks}\n\nHe runs.`, kinds: SPEECH_BEFORE_EMPTY, prints: "JOHN Hello. He runs." },
    ]),
  ),
  "a speech ending in two spaces": {
    text: "JOHN\nHello.\n  \n\nHe runs.",
    kinds: ["character", "dialogue", "dialogue", "empty", "action"],
    prints: "JOHN Hello. He runs.",
  },
  "a speech ending in a line of blanks, with CRLF": {
    text: "JOHN\r\nHello.\r\n \r\n\r\nHe runs.",
    kinds: SPEECH_BEFORE_EMPTY,
    prints: "JOHN Hello. He runs.",
  },
  "a speech with a parenthetical ending in a line of blanks": {
    text: "JOHN\n(quietly)\nHello.\n \n\nHe runs.",
    kinds: ["character", "parenthetical", "dialogue", "empty", "empty", "action"],
    prints: "JOHN (quietly) Hello. He runs.",
  },
  "the right half of a dual pair ending in a line of blanks": {
    text: "BOB\nHi.\n\nALICE ^\nHello.\n \n\nHe runs.",
    kinds: ["character", "dialogue", "empty", "character", "dialogue", "empty", "empty", "action"],
    prints: "BOB ALICE Hi. Hello. He runs.",
    file: "BOB Hi. ALICE Hello. He runs.",
  },
  "the last speech of a file ending in a line of blanks": {
    text: "She waits.\n\nJOHN\nHello.\n \n",
    kinds: ["action", "empty", "character", "dialogue", "empty", "empty"],
    prints: "She waits. JOHN Hello.",
  },
  // Only two spaces keep a speech going: any other line of blanks lets the next cue be a cue.
  ...Object.fromEntries(
    [
      ["one blank", " "],
      ["a tab", "\t"],
      ["three blanks", "   "],
    ].map(([name, blanks]): [string, Case] => [
      `a cue after a line of ${name}`,
      { text: `JOHN\nHello.\n${blanks}\nMARY\nHi.\n`, kinds: NEXT_CUE, prints: "JOHN Hello. MARY Hi.", cast: ["JOHN", "MARY"] },
    ]),
  ),
  "a parenthetical after two spaces inside a speech": {
    text: "JOHN\nHello.\n  \n(beat)\nMore.",
    kinds: ["character", "dialogue", "dialogue", "parenthetical", "dialogue"],
    prints: "JOHN Hello. (beat) More.",
  },
  ...Object.fromEntries(
    ["MARY (O.S", "JOHN (V.O.", "MARY (CONT'D"].map((cue): [string, Case] => [
      `a cue with its extension left open: ${cue}`,
      { text: `She waits.\n\n${cue}\nWho is it?`, kinds: ["action", "empty", "character", "dialogue"], prints: `She waits. ${cue} Who is it?` },
    ]),
  ),
  // A dual marker pairs only with the speech right before it: nothing between is lost.
  ...Object.fromEntries(
    [
      ["a transition", "CUT TO:", "transition", "CUT TO:", 1],
      ["centred text", "> THE END <", "action", "THE END", 1],
      ["a page break", "===", "synopsis", "", 2],
      ["a sung line", "~La la", "lyrics", "La la", 1],
    ].map(([name, line, kind, prints, pages]): [string, Case] => [
      `a dual marker after ${name}`,
      {
        text: `BOB\nHi.\n\n${line}\n\nALICE ^\nHello.`,
        kinds: PAIRED_ACROSS.map((k) => k || kind) as LineKind[],
        prints: `BOB Hi. ${prints} ALICE Hello.`,
        pages: pages as number,
      },
    ]),
  ),
  // A note above a paragraph is a note: the paragraph stays action.
  ...Object.fromEntries(
    ["[[TODO]]", "[[2ND UNIT]]", "[[ ]]"].map((note): [string, Case] => [
      `the note ${note} above a paragraph`,
      { text: `She waits.\n\n${note}\nShe leaves.`, kinds: ["action", "empty", "note", "action"], prints: "She waits. She leaves." },
    ]),
  ),
  "a note in capitals under a heading": {
    text: "INT. HOUSE - DAY\n[[TODO]]\nShe leaves.",
    kinds: ["scene-heading", "note", "action"],
    prints: "INT. HOUSE - DAY She leaves.",
  },
  "notes written with note: and //": {
    text: "note: call the agent\n\n// fix this later\n\nHe runs.\nnote: and the fee",
    kinds: ["note", "empty", "note", "empty", "action", "note"],
    prints: "He runs.",
  },
  "text after a note on its line": { text: "[[note]] He runs.", kinds: ["action"], prints: "He runs." },
  "text after the close of a note over lines": {
    text: "[[a note\nthat ends]] She runs to the car.",
    kinds: ["note", "action"],
    prints: "She runs to the car.",
  },
  "a boneyard mark in the middle of a line is text": {
    text: "She waits /* open\n\nJOHN\nHello.\n\nINT. HOUSE - DAY\n\nHe runs. */ Done.",
    kinds: ["action", "empty", "character", "dialogue", "empty", "scene-heading", "empty", "action"],
    prints: "She waits /* open JOHN Hello. INT. HOUSE - DAY He runs. */ Done.",
  },
  "a line cut out as a boneyard, text after it included": {
    text: "/* bone */ He runs.\n\nShe waits.",
    kinds: ["boneyard", "empty", "action"],
    prints: "She waits.",
  },
  "a line cut out inside a speech leaves the speech": {
    text: "She waits.\n\nJOHN\n/* (quietly) */\nHello.",
    kinds: ["action", "empty", "character", "boneyard", "dialogue"],
    prints: "She waits. JOHN Hello.",
  },
  ...Object.fromEntries(
    [
      ["two blanks", "===  "],
      ["a tab", "===\t"],
    ].map(([name, line]): [string, Case] => [
      `a page break with ${name} after it`,
      { text: `She waits.\n\n${line}\n\nHe runs.`, kinds: ["action", "empty", "synopsis", "empty", "action"], prints: "She waits. He runs.", pages: 2 },
    ]),
  ),
  "synopses written with more than one =": {
    text: "== double\n\n=== END ===\n\nHe runs.",
    kinds: ["synopsis", "empty", "synopsis", "empty", "action"],
    prints: "He runs.",
    pages: 1,
  },
  "a title key with a blank before its colon": {
    text: "Title : X\n\nHe runs.",
    kinds: ["action", "empty", "action"],
    prints: "X He runs.",
    file: "He runs.",
  },
  "a speech right under the title page": {
    text: "Title: X\nJOHN\nHello.",
    kinds: ["action", "character", "dialogue"],
    prints: "X JOHN Hello.",
    file: "JOHN Hello.",
  },
  "a parenthesis inside a parenthesis is a line of speech": {
    text: "JOHN\n(whispering (quietly))\nHi.",
    kinds: ["character", "dialogue", "dialogue"],
    prints: "JOHN (whispering (quietly)) Hi.",
  },
  "an empty parenthetical": { text: "JOHN\n()\nHi.", kinds: ["character", "parenthetical", "dialogue"], prints: "JOHN () Hi." },
  "a boneyard mark after a name is text": {
    text: "JOHN /* x */\nHello.\n\nCUT TO: /* x */",
    kinds: ["action", "action", "empty", "action"],
    prints: "JOHN /* x */ Hello. CUT TO: /* x */",
  },
  "a lone forced cue": { text: "She waits.\n\n@Hello", kinds: ["action", "empty", "character"], prints: "She waits. Hello" },
  "a lone tilde": { text: "She waits.\n\n~\n\nHe runs.", kinds: ["action", "empty", "lyrics", "empty", "action"], prints: "She waits. He runs." },
  "a note in three brackets": { text: "[[[x]]]\n\nHe runs.", kinds: ["action", "empty", "action"], prints: "] He runs." },
  "centred text right under action": {
    text: "She waits.\n> THE END <",
    kinds: ["action", "action"],
    prints: "She waits. THE END",
  },
  ...LINES_READ_TWO_WAYS,
  ...UNCLOSED_NOTES,
  ...OPEN_NOTES_OVER_CUT_LINES,
  ...CUT_LINES_BESIDE_KEPT_BLANKS,
};

describe("one reading of every line", { timeout: 120_000 }, () => {
  it.each(Object.entries(CASES))("%s", async (_name, c) => {
    const readings = stageReadings(c.text);
    expect(readings.editor).toEqual(c.kinds);
    expect(readings.problems).toEqual([]);
    const p = await printed(c.text);
    // The editor shows a title page exactly where the print makes one, over the same lines.
    const lines = c.text.split(/\r\n?|\n/);
    const editorTitle = lines.filter((_, i) => isTitlePageLine(lines, i)).length;
    const firstBodyLine = p.parsed.tokens.find((t) => !t.is_title && t.source_line !== undefined)?.source_line;
    expect(editorTitle > 0).toBe(p.parsed.tokens[0]?.is_title === true);
    if (editorTitle > 0 && firstBodyLine !== undefined) expect(firstBodyLine).toBeGreaterThanOrEqual(lines.findIndex((_, i) => isTitlePageLine(lines, i)) + editorTitle);
    // Page numbers aside ("2." heads the second page).
    expect(p.words.filter((word) => !/^\d+\.$/.test(word))).toEqual(wordsOf(c.prints));
    if (c.pages !== undefined) expect(p.pageCount).toBe(c.pages);
    if (c.cast !== undefined) expect(p.cast).toEqual(c.cast);
    // The file's words, emphasis marks aside (how "*" and "_" inside a line print is the emphasis
    // reading's concern, not the line's).
    const bare = (words: string[]) => words.map((w) => w.replace(/[*_]/g, "").toUpperCase()).filter(Boolean);
    const fileWords = readings.finalDraft.flatMap(([, text]) => wordsOf(text.replace(/&amp;/g, "&")));
    expect(bare(fileWords)).toEqual(bare(wordsOf(c.file ?? c.prints)));
  });
});
