// Line-by-line recognition of Fountain elements. Cheap enough to run on every keystroke: one line at a
// time with a small carried state, and it never fails.

import { withoutNoteSpans } from "./noteSpans";
import { isTitlePhase, TITLE_MAY_BEGIN, TITLE_PAST, titleStep, type TitlePhase } from "./titlePage";

export type LineKind =
  | "scene-heading"
  | "action"
  | "character"
  | "parenthetical"
  | "dialogue"
  | "transition"
  | "lyrics"
  | "section"
  | "synopsis"
  | "note"
  | "boneyard"
  | "empty";

export interface LineClassifierState {
  previousKind: LineKind;
  insideBoneyard: boolean;
  /**
   * A note opened by a line that starts with "[[", or left open by an action line, is still open: the
   * lines below belong to it, up to its "]]" (a "[[" whose "]]" does not follow before the next empty
   * line opens no note: it is text).
   */
  insideNote: boolean;
  /** Where the reading stands in the title page (`titleStep`): lines of the title page are no element. */
  titlePage: TitlePhase;
}

export const SCENE_HEADING_PATTERN =
  /^(?:\s*)(?:INT\.?\/EXT\.?|EXT\.?\/INT\.?|INT\.?|EXT\.?|I\.?\/E\.?|E\.?\/I\.?|EST\.)\s*(?:[-–—]|\s)+.+$/i;
const FORCED_HEADING_PATTERN = /^\.(?!\.)\S/;
const TRANSITION_WORDS_PATTERN =
  /^(?:\s*)(?:FADE(?:\s+IN|\s+OUT)?|CUT\s+TO:|DISSOLVE\s+TO:|SMASH\s+TO:|MATCH\s+CUT\s+TO:|BACK\s+TO:|WIPE\s+TO:|END\s+ON:|MONTAGE:)(?:\s*)$/i;
const TRANSITION_ENDINGS_PATTERN = /^\s*(?:(?:FADE (?:TO BLACK|OUT)|CUT TO BLACK)\.|.+ TO:)\s*$/;
const TO_ENDING_PATTERN = /^\s*.+ TO:\s*$/;
const FORCED_TRANSITION_PATTERN = /^>(?!.*<\s*$)\s*\S/;
const PARENTHETICAL_PATTERN = /^\s*\([^)]*\)\s*$/;
export const FORCED_CHARACTER_PATTERN = /^@(?!\s*\^\s*$)\S/;
/**
 * The characters of a cue's name. Capitals of any alphabet ("RENÉE", and "RENÉE" written with a combining
 * accent, which belongs to the letter before it), a curly apostrophe as word processors type it
 * ("O’BRIEN") and "&" for a joint cue ("JOHN & MARY") are as much a writer's cue as the plain capitals:
 * the cast credits both names of a joint cue.
 */
export const CUE_CHARACTERS_PATTERN = /^[\p{Lu}\p{M}0-9 .,'\u2019()\-"&]+$/u;


/** Starts of headings and transitions a writer may be in the middle of typing. */
export const TYPING_KEYWORDS: readonly string[] = [
  "INT.",
  "EXT.",
  "EST.",
  "INT./EXT.",
  "INT/EXT.",
  "I/E.",
  "CUT TO:",
  "SMASH CUT TO:",
  "MATCH CUT TO:",
  "JUMP CUT TO:",
  "DISSOLVE TO:",
  "FADE IN:",
  "FADE OUT.",
  "FADE TO BLACK.",
];

/**
 * The state before a line: at the start of a script (a title page may begin), or, given the kind the line
 * before was read as, inside a script's body.
 */
export function createLineState(previousKind?: LineKind): LineClassifierState {
  return { previousKind: previousKind ?? "empty", insideBoneyard: false, insideNote: false, titlePage: previousKind === undefined ? TITLE_MAY_BEGIN : TITLE_PAST };
}

/** Whether the line just classified from this state is a line of the title page. */
export function isInTitlePage(state: LineClassifierState): boolean {
  return isTitlePhase(state.titlePage);
}

/** Cuts a trailing dual-dialogue marker "^" (and the blanks before it) from a cue. */
export function splitDualMarker(text: string): { text: string; dual: boolean } {
  const cut = text.trimEnd();
  if (cut.endsWith("^")) return { text: cut.slice(0, -1).trimEnd(), dual: true };
  return { text, dual: false };
}

export function isKeywordPrefix(text: string): boolean {
  if (text.length < 2) return false;
  if (text.endsWith(" TO")) return true;
  return TYPING_KEYWORDS.some((keyword) => keyword.startsWith(text));
}

export function countCapitals(text: string): number {
  let count = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 65 && code <= 90) count++;
  }
  return count;
}

/**
 * A name in capitals, with any extensions in parentheses after it. The extensions may be in lower case
 * ("HANS (on the radio)"): writers type them so daily, and the tokenizer reads such a line as a cue.
 */
export function looksLikeCue(text: string): boolean {
  const whole = splitDualMarker(text).text;
  // Each parenthesised extension at the end ("(V.O.)", "(on the radio)", "(CONT’D)") comes off in turn;
  // `end` moves back over them without copying the line.
  let end = whole.length;
  while (end > 0 && whole.charCodeAt(end - 1) === 41 /* ) */) {
    const open = whole.lastIndexOf("(", end - 1);
    if (open < 0 || whole.indexOf(")", open) !== end - 1) break;
    let cut = open;
    while (cut > 0 && /\s/.test(whole[cut - 1])) cut--;
    if (cut === 0) break;
    end = cut;
  }
  const name = end === whole.length ? whole : whole.slice(0, end);
  return name.length > 0 && CUE_CHARACTERS_PATTERN.test(name) && name === name.toUpperCase();
}

/**
 * Whether a note is still open after a note line: the line leaves a "[[" that no "]]" closes after it.
 * `open` says whether the note was open before the line.
 */
export function leavesNoteOpen(line: string, open: boolean): boolean {
  const lastOpen = line.lastIndexOf("[[");
  const lastClose = line.lastIndexOf("]]");
  if (lastOpen < 0) return open && lastClose < 0;
  return lastClose < lastOpen + 2;
}

/** A line `classifyDocument` reads as a cue only while the cursor is near it (tabs are blanks, as there). */
export function isLoneCueLine(line: string, nextLine?: string | null): boolean {
  return looksLikeCue(prepareLine(line).trim()) && (nextLine == null || nextLine.trim() === "");
}

export function couldStartCue(lineText: string, previousLineBlank: boolean): boolean {
  if (!previousLineBlank) return false;
  const trimmed = lineText.trim();
  return (
    classifyLine(trimmed, createLineState()) === "character" &&
    !isKeywordPrefix(splitDualMarker(trimmed).text)
  );
}

/** Tabs become single spaces and trailing white space goes, as every test below expects. */
function prepareLine(line: string): string {
  // Most lines hold no tab: the replacement is skipped rather than run to give the line back.
  return (line.includes("\t") ? line.replace(/\t/g, " ") : line).trimEnd();
}

/**
 * Fountain's blank line inside a speech or a note: a line of exactly two spaces. Any other line of blanks
 * (one blank, a tab, three blanks) is an empty line, as other tools write stray blanks on their empty lines.
 */
export function isKeptBlank(line: string): boolean {
  return line === "  ";
}

/** Whether the line leaves a "[[" open with script text before it. */
function opensNoteAfterText(line: string): boolean {
  const open = line.lastIndexOf("[[");
  return open > 0 && leavesNoteOpen(line, false) && textOutsideNotes(line.slice(0, open));
}

/**
 * Whether a "]]" stands in the lines below the one being read before the next empty line: the "[[" the
 * line leaves open is then a note, and otherwise text as typed. Asked only of a line that leaves a "[["
 * of its own open.
 */
export type NoteClosesBelow = () => boolean;

/**
 * Whether a "[[" on the line or above it in its paragraph (`before`: one above has) has no "]]" after it
 * yet at the line's end. Whether such a "[[" is a note depends on lines below: a change there may turn
 * it, and the lines after it, from text to a note or back.
 */
export function leavesNoteUnsettled(line: string, before: boolean): boolean {
  if (isEmptyLine(line)) return false;
  const lastOpen = line.lastIndexOf("[[");
  const lastClose = line.lastIndexOf("]]");
  if (lastOpen >= 0 && lastClose < lastOpen + 2) return true;
  return before && lastClose < 0;
}

/** Nothing below is known (a line read on its own): a "[[" left open on it is text. */
const NOTHING_BELOW: NoteClosesBelow = () => false;

/** An empty line, which no note continues over (Fountain's two spaces are no empty line). */
function isEmptyLine(line: string): boolean {
  return line.trim() === "" && !isKeptBlank(line);
}

/**
 * For a walk over the lines of a text in order (`lineAt`: the line at an index, undefined past the end):
 * whether a note left open at the end of line i closes below it, before the next empty line. Linear over
 * the walk: a search that finds the next "]]" or empty line answers for every line up to it, since the
 * lines it went over hold no "]]" (a paragraph of unclosed "[[" is searched once, not once per "[[").
 */
export function noteClosingsBelow(lineAt: (index: number) => string | undefined): (line: number) => boolean {
  let searchedFrom = 0;
  let searchedTo = -1;
  let closes = false;
  return (line: number) => {
    const from = line + 1;
    if (from >= searchedFrom && from <= searchedTo) return closes;
    let at = from;
    for (;; at++) {
      const below = lineAt(at);
      if (below === undefined || isEmptyLine(below)) {
        closes = false;
        break;
      }
      if (below.includes("]]")) {
        closes = true;
        break;
      }
    }
    searchedFrom = from;
    searchedTo = at;
    return closes;
  };
}

/** Whether any of the text lies outside the notes closed within it. */
function textOutsideNotes(text: string): boolean {
  return withoutNoteSpans(text).trim() !== "";
}

/**
 * Whether a note is open after the line: one that was open before it and that no "]]" on it closes, or a
 * "[[" it leaves open that closes below (`closesBelow`). `open`: a note was open before the line.
 */
function noteOpenAfter(line: string, open: boolean, closesBelow: NoteClosesBelow): boolean {
  if (!leavesNoteOpen(line, open)) return false;
  // A note opened above goes on over a line with no "]]": where it closes was known when it opened.
  if (open && !line.includes("]]")) return true;
  return closesBelow();
}

/** `kept`: the line as written is Fountain's blank line that keeps a speech or note going. */
function decide(line: string, state: LineClassifierState, kept: boolean, closesBelow: NoteClosesBelow): LineKind {
  const trimmed = line.trim();
  const left = line.trimStart();

  if (state.insideBoneyard) {
    if (trimmed.includes("*/")) state.insideBoneyard = false;
    return "boneyard";
  }
  if (left.startsWith("/*")) {
    state.insideBoneyard = left.indexOf("*/", 2) < 0;
    state.insideNote = false;
    return "boneyard";
  }
  if (state.insideNote) {
    // A note ends at an empty line, but goes on over a line of blanks: that is how Fountain keeps a
    // blank line inside a note. Every line of an open note is the note's, so none of it prints.
    if (line.trim() === "" && !kept) {
      state.insideNote = false;
      return "empty";
    }
    state.insideNote = noteOpenAfter(line, true, closesBelow);
    // Text after the note's close is the writer's script again: the line is not shown as a note. A note
    // opened inside a speech goes on with the speech there.
    if (!state.insideNote && textOutsideNotes(line.slice(line.indexOf("]]") + 2))) {
      return state.previousKind === "dialogue" || state.previousKind === "parenthetical" ? "dialogue" : "action";
    }
    return "note";
  }
  const previous = state.previousKind;
  // Two spaces inside a speech keep the speech going (Fountain's blank line within dialogue); directly
  // under a cue they do not, as the cue then has no speech.
  if (kept && (previous === "parenthetical" || previous === "dialogue")) return "dialogue";
  if (trimmed === "") return "empty";
  if (PARENTHETICAL_PATTERN.test(trimmed)) return "parenthetical";
  if (left.startsWith("~")) return "lyrics";

  if (previous === "character" || previous === "parenthetical" || previous === "dialogue") return "dialogue";
  if (left.startsWith("!") && !TO_ENDING_PATTERN.test(left)) return "action";
  if (SCENE_HEADING_PATTERN.test(left) || (previous === "empty" && FORCED_HEADING_PATTERN.test(left))) {
    return "scene-heading";
  }
  if (
    TRANSITION_WORDS_PATTERN.test(left) ||
    TRANSITION_ENDINGS_PATTERN.test(left) ||
    FORCED_TRANSITION_PATTERN.test(left)
  ) {
    return "transition";
  }
  if (left.startsWith("#")) return "section";
  if (left.startsWith("=")) return "synopsis";
  if (left.startsWith("[[")) {
    state.insideNote = noteOpenAfter(left, false, closesBelow);
    // "[[a note]] He runs.": the text after the note is action with a note in it, not a note; so is a
    // "[[" that never closes, which is text as typed.
    if (!state.insideNote && textOutsideNotes(left)) return "action";
    return "note";
  }
  if (left.startsWith("//") || left.startsWith("note:")) return "note";
  if (previous === "empty" && FORCED_CHARACTER_PATTERN.test(trimmed)) return "character";
  if (looksLikeCue(trimmed)) return "character";
  return "action";
}

/**
 * Classifies one line from the state the line before it left; updates that state. A line cut out as a
 * boneyard leaves the reading around it as it was: a cut line inside a speech does not end the speech.
 * `closesBelow` tells whether a "[[" the line leaves open closes in the lines below (`noteClosingsBelow`);
 * without it the line is read on its own, and such a "[[" is text.
 */
export function classifyLine(line: string, state: LineClassifierState, closesBelow: NoteClosesBelow = NOTHING_BELOW): LineKind {
  if (state.titlePage !== TITLE_PAST && !state.insideBoneyard) {
    const before = state.titlePage;
    state.titlePage = titleStep(line, before);
    // A title page's lines are shown as the title page (as action among the kinds); the script's body
    // begins after it as after an empty line.
    if (isTitlePhase(state.titlePage)) {
      state.previousKind = "empty";
      return "action";
    }
  }
  const wasInsideNote = state.insideNote;
  const kind = decide(prepareLine(line), state, isKeptBlank(line), closesBelow);
  // The lines of a note opened inside an action line or a speech pass on the kind of that line: the
  // script reads on below the note as it would without it.
  const passesOn = kind === "boneyard" || (kind === "note" && wasInsideNote && state.previousKind !== "note");
  if (!passesOn) state.previousKind = kind;
  // A note opened after script text in an action line or a line of speech and not closed on it goes on
  // over the lines below, as the print reads it: none of them is an element of the script.
  if (!state.insideNote && (kind === "action" || kind === "dialogue" || kind === "parenthetical") && opensNoteAfterText(line) && closesBelow()) {
    state.insideNote = true;
  }
  return kind;
}

/**
 * Reads lines in order from one state (updated by each call, indexes rising): each line's kind as
 * `classifyLine` gives it knowing the lines below (whether a "[[" it leaves open closes there).
 */
export function lineByLine(lines: readonly string[], state: LineClassifierState = createLineState()): (index: number) => LineKind {
  const closings = noteClosingsBelow((index) => lines[index]);
  return (index) => classifyLine(lines[index], state, () => closings(index));
}

function isBlank(line: string | undefined): boolean {
  return line === undefined || line.trim() === "";
}

/**
 * Classifies a whole document. A lone unforced line in capitals stays a cue only while the writer is
 * typing it (cursor on it, or on the blank line just below it); elsewhere it reads as action.
 */
export function classifyDocument(lines: readonly string[], cursorLine: number | null = null): LineKind[] {
  const state = createLineState();
  const lineAt = (index: number) => lines[index];
  const closings = noteClosingsBelow(lineAt);
  const kinds: LineKind[] = new Array(lines.length);
  for (let i = 0; i < lines.length; i++) kinds[i] = classifyDocumentLine(lineAt, i, state, cursorLine, closings);
  return kinds;
}

/**
 * One step of `classifyDocument`: the kind of line `i` from the state the line before it left (updated).
 * `lineAt` gives a line of the document by index, undefined outside it; the result depends on lines i-1
 * to i+1, the state, whether the cursor is on line i or i+1, and, for a line that leaves a "[[" open,
 * whether a "]]" follows before the next empty line (`closings`, one `noteClosingsBelow` for a pass over
 * the lines in order). An editor can restart the pass anywhere it kept the state, above any line a change
 * may let such a "[[" close on or no longer close on (`leavesNoteUnsettled`).
 */
export function classifyDocumentLine(
  lineAt: (index: number) => string | undefined,
  i: number,
  state: LineClassifierState,
  cursorLine: number | null,
  closings: (line: number) => boolean = noteClosingsBelow(lineAt),
): LineKind {
  const line = lineAt(i) ?? "";
  const kind = classifyLine(line, state, () => closings(i));
  if (kind !== "character") return kind;
  const trimmed = prepareLine(line).trim();
  if (FORCED_CHARACTER_PATTERN.test(trimmed) || staysCue(lineAt, i, trimmed, cursorLine)) return kind;
  state.previousKind = "action";
  return "action";
}

function staysCue(
  lineAt: (index: number) => string | undefined,
  i: number,
  trimmed: string,
  cursorLine: number | null,
): boolean {
  const next = lineAt(i + 1);
  if (!isBlank(next)) return true;
  const preceded = i === 0 || isBlank(lineAt(i - 1));
  if (!preceded) return false;
  if (cursorLine === i) {
    const name = splitDualMarker(trimmed).text;
    return countCapitals(name) >= 2 && !isKeywordPrefix(name);
  }
  return cursorLine === i + 1 && next !== undefined;
}

/**
 * The first line of the boneyard that `classifyLine` leaves open at the end of the lines (a line that
 * starts with "/*" and no later "*\/"), or -1 when every boneyard it opens is closed.
 */
export function openBoneyardStart(lines: readonly string[]): number {
  let start = -1;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (start >= 0) {
      if (line.includes("*/")) start = -1;
      continue;
    }
    if (!line.includes("/*")) continue;
    const left = line.trimStart();
    if (left.startsWith("/*") && left.indexOf("*/", 2) < 0) start = i;
  }
  return start;
}
