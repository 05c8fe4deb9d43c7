// The text handed to the tokenizer, written from the editor's reading of every line.
//
// Design: the editor's kind of each line (the classifier, the cursor nowhere) decides what the tokenizer
// must read it as, and the line is written in the one Fountain form the tokenizer cannot read any other
// way. Blank lines go in where the editor sees a new element begin and the tokenizer would otherwise go
// on with the block above; a line of blanks is Fountain's kept blank line ("  ") only inside a speech
// that goes on below it, and an empty line everywhere else. A cue is forced with "@", a heading with
// ".", a transition with ">", action the tokenizer would read as something else with "!", sung lines as
// "~"; a note the editor shows stands as one note token (or inside "[[" "]]" within a block), a cut line
// (boneyard) is left out, and markup the editor reads as plain text ("/*" in action, brackets and
// parentheses the tokenizer would pair) is broken by a mark. Every mark put in is taken out of the
// tokens again (`restoreTokenText`), so nothing added for the tokenizer reaches a page or a file.

import { rules } from "fountain-js";
import { classifyDocument, isKeptBlank, leavesNoteOpen, splitDualMarker, type LineKind } from "./classifier";
import { isBlankLine, splitLines } from "./lines";
import { noteSpans } from "./noteSpans";
import { EMPTY_VALUE, readTitlePage } from "./titlePage";

/** The tokenizer backtracks badly on long runs of blanks; longer runs are cut to this length. */
export const MAX_BLANK_RUN = 32;
const LONG_BLANK_RUN = new RegExp(`[^\\S\\r\\n]{${MAX_BLANK_RUN + 1},}`, "g");
/**
 * Line and paragraph separators: the editor keeps them inside a line, but the tokenizer's "." stops at
 * them, and its title-page expression then backtracks exponentially. Inside a line they are blanks.
 */
const SEPARATORS = /[\u2028\u2029]/g;

/**
 * Stands for a line break inside a note that spans lines, so that the tokenizer keeps the note in one
 * piece (it would otherwise read a "[[" line as a cue, or the note's lines as elements of their own).
 */
const NOTE_BREAK = "\uFDD0";
/**
 * The name of the cue put over a speech the editor shows without one (a parenthetical after an empty
 * line): the tokenizer reads a speech only under a cue, and the cue with this name is dropped again.
 */
const NO_CUE = "\uFDD3";
/**
 * Taken out again without a trace: breaks a shape the tokenizer would read as markup where the editor
 * reads plain text ("/*", "[[", "()"), and stands as the empty speech under a cue that has none.
 */
const HIDDEN = "\uFDD4";
/**
 * Stands before the empty note of a cut line (the tokenizer is given no paragraph separator), and
 * becomes the paragraph separator of the line's stand-in in the token's text.
 */
const CUT_MARK = "\uFDD2";
/**
 * A line cut out inside a paragraph: a note with nothing in it, which takes no room on the page. In the
 * token's text it reads `CUT_LINE_TEXT`, across which no note pairs.
 */
const CUT_LINE = `${CUT_MARK}[[${HIDDEN}]]`;
const PARAGRAPH_SEPARATOR = "\u2029";
/** Stand for "(" and ")" in a cue the tokenizer would not take with them ("MARY (O.S"). */
const OPEN_PAREN = "\uFDD5";
const CLOSE_PAREN = "\uFDD6";
/**
 * Put before a digit in place of any character of the marks' range the writer's own text holds, so that
 * no character of a file is ever taken for a mark: "0" stands for U+FDD0, "7" for this escape itself.
 */
const ESCAPE = "\uFDD7";
const MARK_RANGE = /[\uFDD0-\uFDD7]/;
const WRITERS_MARKS = /[\uFDD0-\uFDD7]/g;
/** An escaped character of the writer's, or a mark put in for the tokenizer. */
const MARKS = /\uFDD7([0-7])|[\uFDD0-\uFDD6]/g;
/** The most lines a speech without a cue may hold and still be given one for the tokenizer. */
const LONGEST_CUELESS_SPEECH = 200;

/** A cue the tokenizer reads as one over a speech: "@", a name, at most one "(…)", the dual marker. */
const CUE_FORM = /^@[^^()\n]+(?:\(.*\))?[ *_]*\^?\s*$/;
/** Marks that open a line the tokenizer reads before action: a section, a synopsis or page break, sung lines, a note. */
const FIRST_MARKS = /^(?:[#=~]|\[\[)/;
/**
 * The longest first line of an action block that the tokenizer's cue rule is left to try as it stands,
 * and the longest run of "*", "_" and blanks it is given in a note that opens a block.
 */
const SHORT_FIRST_LINE = 64;
const LONG_MARKER_RUN = new RegExp(`[ *_]{${SHORT_FIRST_LINE}}(?=[ *_])`, "g");
/** Boneyard marks inside text the editor shows as script. */
const BONEYARD_MARK = /\/\*|\*\//g;
/** A closing bracket with another after it: inside a note it would end the note early. */
const CLOSING_PAIR = /\](?=\])/g;

/** Whether a token is the cue put over a speech that has none in the script. */
export function isAddedCue(type: string, text: string | undefined): boolean {
  return type === "character" && text === NO_CUE;
}

/** Whether a token is the empty speech put under a cue that has none (after `restoreTokenText`). */
export function isAddedSpeech(type: string, text: string | undefined): boolean {
  return type === "dialogue" && text === "";
}

export function shortenBlankRuns(line: string): string {
  if (line.length <= MAX_BLANK_RUN) return line;
  return line.replace(LONG_BLANK_RUN, (run) => run.slice(0, MAX_BLANK_RUN));
}

/** The writer's own characters of the marks' range, each written as the escape and a digit. */
function escapeWritersMarks(line: string): string {
  return MARK_RANGE.test(line) ? line.replace(WRITERS_MARKS, (c) => ESCAPE + String.fromCharCode(0x30 + c.charCodeAt(0) - 0xfdd0)) : line;
}

/**
 * A line as the tokenizer may see it: the writer's own characters of the marks' range escaped,
 * separators as blanks, long runs of blanks shortened.
 */
function tokenizerLine(line: string): string {
  const text = escapeWritersMarks(line);
  return shortenBlankRuns(text.includes("\u2028") || text.includes("\u2029") ? text.replace(SEPARATORS, " ") : text);
}

/** A line the editor shows as script: its boneyard marks are text, so the tokenizer must not cut there. */
function scriptLine(line: string): string {
  const text = tokenizerLine(line);
  return text.includes("/*") || text.includes("*/") ? text.replace(BONEYARD_MARK, (mark) => mark[0] + HIDDEN + mark[1]) : text;
}

/** A token's text with the marks of the preparation taken out again. */
export function restoreTokenText(text: string): string {
  return text.replace(MARKS, (mark, escaped: string | undefined) => {
    if (escaped !== undefined) return String.fromCharCode(0xfdd0 + escaped.charCodeAt(0) - 0x30);
    return mark === NOTE_BREAK ? "\n" : mark === OPEN_PAREN ? "(" : mark === CLOSE_PAREN ? ")" : mark === CUT_MARK ? PARAGRAPH_SEPARATOR : "";
  });
}

/** Whether any token text may carry a mark of the preparation (cheap test on the prepared lines). */
export function hasPreparationMarks(prepared: readonly string[]): boolean {
  return prepared.some((line) => MARK_RANGE.test(line));
}

/**
 * For each line, whether its line break lies inside a note ("[[" … "]]") that closes further down in the
 * same paragraph (a byte per line, 1 for such a break), or null when no line's break does. A note never
 * spans an empty line, a boneyard mark, or the open boneyard at the end; it does span Fountain's kept
 * blank line.
 */
function breaksInsideNotes(lines: readonly string[], from: number, to: number): Uint8Array | null {
  let joined: Uint8Array | null = null;
  let openAt = -1;
  for (let i = from; i < to; i++) {
    const line = lines[i];
    if ((isBlankLine(line) && !isKeptBlank(line)) || line.includes("/*") || line.includes("*/")) {
      openAt = -1;
      continue;
    }
    if (openAt < 0 && !line.includes("[[")) continue;
    let at = 0;
    let open = openAt >= 0;
    for (;;) {
      if (!open) {
        const start = line.indexOf("[[", at);
        if (start < 0) break;
        open = true;
        at = start + 2;
      }
      const end = line.indexOf("]]", at);
      if (end < 0) break;
      if (openAt >= 0) {
        joined ??= new Uint8Array(lines.length);
        joined.fill(1, openAt, i);
        openAt = -1;
      }
      open = false;
      at = end + 2;
    }
    if (open && openAt < 0) openAt = i;
  }
  return joined;
}

/**
 * Joins to the line above each line the editor shows as part of a note opened further up (a note line
 * that leaves its "[[" open takes the lines below it up to its "]]", which the editor found before the
 * next empty line), so that the note is one piece for the tokenizer and none of its lines prints.
 */
function joinNoteContinuations(
  lines: readonly string[],
  kinds: readonly LineKind[],
  from: number,
  to: number,
  joined: Uint8Array | null,
): Uint8Array | null {
  let open = false;
  for (let i = from; i < to; i++) {
    if (kinds[i] !== "note") {
      open = false;
      continue;
    }
    const line = lines[i];
    if (open) {
      if (line.includes("/*") || line.includes("*/")) {
        open = false;
        continue;
      }
      joined ??= new Uint8Array(lines.length);
      joined[i - 1] = 1;
      open = leavesNoteOpen(line, true);
    } else {
      open = line.trimStart().startsWith("[[") && leavesNoteOpen(line, false);
    }
  }
  return joined;
}

export function prepareForTokenizer(text: string): string {
  const lines = splitLines(text);
  return prepareLines(lines, classifyDocument(lines)).join("\n");
}

/** How a piece of the body opens, for the pairing of a dual marker with the speech before it. */
type BlockSort = "speech" | "right-half" | "other";

/**
 * The lines of the prepared text, from the editor's kinds of the lines (`classifyDocument`, the cursor
 * nowhere).
 */
export function prepareLines(lines: readonly string[], kinds: readonly LineKind[]): string[] {
  const out: string[] = [];
  const title = readTitlePage(lines, tokenizerLine);
  let bodyStart = 0;
  if (title) {
    for (let i = 0; i < title.start; i++) out.push("");
    out.push(...title.lines);
    bodyStart = title.start + title.lines.length;
  }

  // The pieces: each line the editor shows as script or as a note, as the tokenizer gets it (a note over
  // several lines is one piece; a line cut out as a boneyard is none), with the editor's kind of its first
  // line. A piece's text is made when it is read: a script of a million lines is not copied into further
  // lists of a million texts.
  const joined = joinNoteContinuations(lines, kinds, bodyStart, lines.length, breaksInsideNotes(lines, bodyStart, lines.length));
  const starts = pieceStarts(lines.length, kinds, joined, bodyStart);
  const pieceCount = starts.length;
  const pieceText = (p: number): string => {
    let i = starts[p];
    let text = kinds[i] === "note" ? tokenizerLine(lines[i]) : scriptLine(lines[i]);
    while (joined?.[i] && i + 1 < lines.length) text += NOTE_BREAK + tokenizerLine(lines[++i]);
    // A note stands as a note token of its own (`asNoteToken`); script text keeps only its notes' edges.
    return kindOf(p) === "note" ? text : breakStrayBrackets(text);
  };
  // Reads stay within a piece before and two after the current one: four recent texts are kept.
  const recentIndex = [-1, -1, -1, -1];
  const recentText = ["", "", "", ""];
  const textOf = (p: number): string => {
    const slot = p & 3;
    if (recentIndex[slot] !== p) {
      recentText[slot] = pieceText(p);
      recentIndex[slot] = p;
    }
    return recentText[slot];
  };
  const lastLineOf = (p: number): number => {
    let i = starts[p];
    while (joined?.[i] && i + 1 < lines.length) i++;
    return i;
  };
  // A note over several lines that has script text after its close is that text's action line, as the
  // editor reads the line the note closes on.
  const kindOf = (p: number): LineKind => {
    let i = starts[p];
    const kind = kinds[i];
    if (kind !== "note" || !joined?.[i]) return kind;
    while (joined[i] && i + 1 < lines.length) i++;
    return kinds[i] === "note" ? "note" : "action";
  };

  const blank = (p: number) => p < 0 || p >= pieceCount || isBlankLine(textOf(p));
  // A kept blank line goes on with its speech only when script follows it in the same speech; the run of
  // kept blank lines it belongs to is looked at once.
  let keptRunFrom = -1;
  let keptRunTo = -1;
  const keepsSpeech = (p: number): boolean => {
    if (kindOf(p) !== "dialogue") return false;
    if (p < keptRunFrom || p >= keptRunTo) {
      keptRunFrom = p;
      keptRunTo = p;
      while (keptRunTo < pieceCount && blank(keptRunTo) && kindOf(keptRunTo) === "dialogue") keptRunTo++;
    }
    return !blank(keptRunTo);
  };
  const separates = (p: number) => blank(p) && !(p >= 0 && p < pieceCount && keepsSpeech(p));
  // Where a blank line goes in front of a piece: the editor sees a new element begin there.
  // `previousOpens`: the piece before opens its block.
  const apart = (p: number, previousOpens: boolean): boolean => {
    if (p <= 0 || p >= pieceCount || separates(p - 1) || separates(p) || kindOf(p) === "dialogue") return false;
    const previous = kindOf(p - 1);
    // A note that opens its paragraph is a note token of its own.
    if (previous === "note" && previousOpens) return true;
    if (kindOf(p) === "action" && previous === "action" && isCentred(textOf(p)) !== isCentred(textOf(p - 1))) return true;
    return startsElement(kindOf(p), previous, p + 1 < pieceCount ? textOf(p + 1) : undefined);
  };
  // The tokenizer copies a speech's list of parentheticals for each one it adds, so a speech of
  // thousands of them takes minutes. Real speeches without a cue are a line or a few; one past this
  // length (a file of nothing but "(MORE)" lines, say) goes to the tokenizer as it stands, as action.
  const speechFitsTokenizer = (p: number): boolean => {
    // (Inside a speech no note opens a block: the lines of a speech are never notes.)
    for (let j = p + 1; j <= p + LONGEST_CUELESS_SPEECH; j++) if (separates(j) || apart(j, false)) return true;
    return false;
  };

  // Lines cut out inside an action paragraph or a run of speech (notes and kept blank lines among its
  // lines included) stand as empty notes, so that the lines after them keep their place in the token;
  // elsewhere a cut line is simply left out. `p`: a piece that goes on with the block of the one before.
  const standInCutLines = (p: number) => {
    const previous = kindOf(p - 1);
    if (previous === "action" || previous === "dialogue" || previous === "note") {
      for (let cut = starts[p] - lastLineOf(p - 1) - 1; cut > 0; cut--) out.push(CUT_LINE);
    }
  };

  let lastBlock: BlockSort = "other";
  let apartHere = false;
  for (let p = 0; p < pieceCount; p++) {
    const opens = !separates(p) && (p === 0 || apartHere || separates(p - 1));
    const apartNext = apart(p + 1, opens);
    if (apartHere) out.push("");
    const text = textOf(p);
    const kind = kindOf(p);
    if (separates(p)) {
      out.push("");
    } else if (blank(p)) {
      // A kept blank line goes on with its speech: the lines cut out above it are the speech's too.
      if (p > 0 && !separates(p - 1)) standInCutLines(p);
      out.push("  ");
    } else if (!opens) {
      standInCutLines(p);
      out.push(innerForm(text, kind));
    } else {
      const below = separates(p + 1) || apartNext ? null : textOf(p + 1);
      if (kind === "character") {
        const { dual } = splitDualMarker(text.trimStart().replace(/^@/, ""));
        // A dual marker pairs the cue with the speech right before it, and with nothing else.
        const pairs: boolean = dual && lastBlock === "speech";
        out.push(cueForm(text, below, pairs));
        if (below === null) out.push(HIDDEN);
        lastBlock = pairs ? "right-half" : "speech";
      } else if (kind === "parenthetical" && speechFitsTokenizer(p)) {
        // The tokenizer reads a speech only under a cue: one the editor shows without a cue gets an
        // added cue, which is dropped again after tokenizing.
        out.push(`@${NO_CUE}`, innerForm(text, kind));
        lastBlock = "speech";
      } else {
        out.push(blockForm(text, kind, below));
        if (kind !== "note") lastBlock = "other";
      }
    }
    apartHere = apartNext;
  }
  return out;
}

/**
 * The first line of each piece of the body: lines cut out as boneyards are left out, and a line whose
 * break lies inside a note joins the next.
 */
function pieceStarts(length: number, kinds: readonly LineKind[], joined: Uint8Array | null, from: number): Int32Array {
  const each = (visit: (line: number) => void) => {
    for (let i = from; i < length; i++) {
      if (kinds[i] === "boneyard") continue;
      visit(i);
      while (joined?.[i] && i + 1 < length) i++;
    }
  };
  let count = 0;
  each(() => count++);
  const starts = new Int32Array(count);
  count = 0;
  each((line) => (starts[count++] = line));
  return starts;
}

/** Centred text ("> THE END <"), which the editor shows as action and the tokenizer sets in the middle. */
function isCentred(text: string): boolean {
  return text.includes("<") && rules.centered.test(text);
}

/**
 * A lyrics line as the tokenizer takes one: it reads "~ La la" (a blank after the tilde) as text and
 * prints the tilde, where the editor shows a sung line; a lone "~" is a sung line with nothing to sing.
 */
function asLyrics(text: string): string {
  if (text.trim() === "~") return `${text.trimEnd()}${HIDDEN}`;
  return text.replace(/^(\s*)~[^\S\n]+(?=\S)/, "$1~");
}

/**
 * A forced action line as the tokenizer takes one: it keeps the "!" of "! She runs." (a blank after the
 * mark), which forces action in the editor and never prints.
 */
function asForcedAction(text: string): string {
  return text.replace(/^(\s*)![^\S\n]+(?=\S)/, "$1!");
}

/** A parenthetical the tokenizer reads as one: "()" holds nothing it would take. */
function asParenthetical(text: string): string {
  return rules.parenthetical.test(text.trim()) ? text : text.replace("(", `(${HIDDEN}`);
}

/** A line of speech the tokenizer would take for a parenthetical ("(a (b))") stays a line of speech. */
function asSpeech(text: string): string {
  return rules.parenthetical.test(text.trim()) ? text.replace(/^(\s*)/, `$1${HIDDEN}`) : text;
}

/** A note as one note token: "[[", the note with no bracket pair of its own, "]]". */
function asNoteToken(text: string): string {
  const left = text.trim();
  if (rules.note.test(left) && noteSpans(left).length === 1) return left;
  // Only a "]]" inside would end the note; a "[[" inside a note is text to every reader.
  const inner = left.includes("]]") ? left.replace(CLOSING_PAIR, `]${HIDDEN}`) : left;
  return `[[${HIDDEN}${inner}${HIDDEN}]]`;
}

/**
 * A note that opens its block, as one note token with a mark in every long run of "*", "_" and blanks:
 * the tokenizer tries the block as a cue before it reads a note, and its cue rule goes back over such
 * a run from every place before it (8 KB of unpaired emphasis markers in a note took a third of a
 * second, and the time grows with the square of the length). The marks are taken out of the note's
 * text again; a note of a few dozen characters is left as it is.
 */
function asOpeningNote(text: string): string {
  const note = asNoteToken(text);
  return note.length > SHORT_FIRST_LINE ? note.replace(LONG_MARKER_RUN, `$&${HIDDEN}`) : note;
}

/**
 * Script text with every "[[" and "]]" that is no edge of one of its notes broken by a mark: the
 * tokenizer would otherwise pair a "[[" the editor shows as text with the "]]" of a note further down
 * ("[[a [[b]] c]]", "She waits [[" over note lines), and hide script text as a note.
 */
function breakStrayBrackets(text: string): string {
  if (!text.includes("[[") && !text.includes("]]")) return text;
  const parts: string[] = [];
  let from = 0;
  for (const [start, end] of noteSpans(text)) {
    breakBracketPairs(text, from, start, parts);
    parts.push(text.slice(start, end));
    from = end;
  }
  breakBracketPairs(text, from, text.length, parts);
  return parts.join("");
}

/** Pushes text[from, to) with a mark after every bracket that another bracket follows. */
function breakBracketPairs(text: string, from: number, to: number, parts: string[]): void {
  let at = from;
  for (let i = from; i + 1 < to; i++) {
    const c = text.charCodeAt(i);
    if ((c === 91 || c === 93) && (text.charCodeAt(i + 1) === 91 || text.charCodeAt(i + 1) === 93)) {
      parts.push(text.slice(at, i + 1), HIDDEN);
      at = i + 1;
    }
  }
  parts.push(text.slice(at, to));
}

/** A line inside a block, written as the editor reads it. */
function innerForm(text: string, kind: LineKind): string {
  switch (kind) {
    case "lyrics":
      return asLyrics(text);
    case "action":
      return asForcedAction(text);
    case "parenthetical":
      return asParenthetical(text);
    case "dialogue":
      return asSpeech(text);
    case "note":
      // A note among action lines: inside the action, where nothing of it prints.
      return asNoteToken(text);
    default:
      return text;
  }
}

const inSpeech = (kind: LineKind) => kind === "character" || kind === "parenthetical" || kind === "dialogue";

// A heading or a transition ends with its line in the editor, whatever follows.
const endsAtOnce = (kind: LineKind) => kind === "scene-heading" || kind === "transition";
// Sections and synopses (page breaks among them) stand alone for the tokenizer, as the editor shows them.
const standsAlone = (kind: LineKind) => kind === "section" || kind === "synopsis";

/**
 * Whether the editor sees a new element begin at this piece, under a piece with content: a heading, a
 * transition, a cue with its speech under it (a line in capitals with nothing below is action there), a
 * section or synopsis, or anything under a heading, a transition, a section or a synopsis.
 */
function startsElement(kind: LineKind, previous: LineKind, next: string | undefined): boolean {
  if (standsAlone(kind) || standsAlone(previous) || endsAtOnce(kind) || endsAtOnce(previous)) return true;
  // A parenthetical begins a speech in the editor wherever it stands outside one.
  if (kind === "parenthetical" && !inSpeech(previous)) return true;
  // A sung line inside action is set apart from it, as the editor shows it; so is what follows sung
  // lines (the editor ends a speech at its sung lines).
  if (kind === "lyrics" ? previous !== "lyrics" && !inSpeech(previous) : previous === "lyrics") return true;
  return kind === "character" && next !== undefined && !isBlankLine(next);
}

/**
 * A cue as the tokenizer takes one (`below`: the speech's first line, null when the cue has none): forced
 * with "@" where the tokenizer would not read it as a cue, its parentheses standing in marks where the
 * tokenizer would not take them ("MARY (O.S"), its dual marker kept only where it pairs (`pairs`).
 */
function cueForm(text: string, below: string | null, pairs: boolean): string {
  const left = text.trimStart();
  const indent = text.slice(0, text.length - left.length);
  const forced = left.startsWith("@");
  const written = forced ? left.slice(1) : left;
  const { text: bare, dual } = splitDualMarker(written);
  const dropsMarker = dual && !pairs;
  const name = dropsMarker ? bare : written.trimEnd();
  // The tokenizer's order: a heading, then centred text, then a transition, then a cue over a speech.
  const readsAsCue =
    below !== null && !rules.scene_heading.test(text) && !rules.centered.test(text) && !rules.transition.test(text) && rules.dialogue.test(`${text}\n${below}`);
  if (!forced && !dropsMarker && readsAsCue) return text;
  const cue = CUE_FORM.test(`@${name}`) ? name : name.replace(/\(/g, OPEN_PAREN).replace(/\)/g, CLOSE_PAREN);
  return `${indent}@${cue}`;
}

function readsAsTransition(text: string): boolean {
  return !rules.centered.test(text) && rules.transition.test(text);
}

/** A synopsis or page break as the tokenizer takes one: at the margin, "===" alone, "=" before a synopsis. */
function asSynopsis(text: string): string {
  const left = text.trim();
  if (/^={3,}$/.test(left)) return left;
  return `= ${left.replace(/^=+\s*/, "")}`;
}

/**
 * The first line of a block that is not a speech (`below`: the block's second line, null for a block of
 * one line), forced to what the editor shows where the tokenizer would read it otherwise: a line on its
 * own that the editor shows as action but the tokenizer would take for a heading or a transition (".HOUSE"
 * under a heading, set apart by a blank line) is forced to action with "!". The tokenizer takes the
 * marks off again.
 */
function blockForm(text: string, kind: LineKind, below: string | null): string {
  const left = text.trimStart();
  const indent = text.slice(0, text.length - left.length);
  const blockText = below === null ? text : `${text}\n${below}`;
  // The tokenizer's order: a heading, then centred text, then a transition, then a cue over a speech.
  const heading = rules.scene_heading.test(text);
  const transition = !heading && readsAsTransition(text);
  switch (kind) {
    case "lyrics":
      return asLyrics(text);
    case "synopsis":
      return asSynopsis(text);
    case "note":
      return asOpeningNote(text);
    case "scene-heading":
      // The editor's headings include shapes the tokenizer misses ("EXT/INT.", "E/I.", "INT-HOUSE"),
      // as public scripts write them: forced with "." (which never prints).
      return heading ? text : `${indent}.${left}`;
    case "transition": {
      // The editor's transitions include shapes the tokenizer misses ("FADE IN", "MONTAGE:", "cut to:"):
      // forced with ">". A "!" before a transition ("!CUT TO:") forces nothing in the editor and never prints.
      const bare = left.startsWith("!") ? left.slice(1).trimStart() : left;
      const reads = readsAsTransition(bare) && !rules.scene_heading.test(bare);
      return reads ? `${indent}${bare}` : `${indent}> ${bare}`;
    }
    case "action":
      break;
    default:
      return text;
  }
  if (left.startsWith("!")) return asForcedAction(text);
  // A long first line opens its block with "!", which the tokenizer takes off again. The tokenizer tries a
  // block's first line as a cue before it settles on action, and its cue rule goes back over the line
  // again and again where runs of "*", "_", blanks or digits fill it ("*_**_*…", unpaired emphasis): 8 KB
  // of such a line take seconds, 64 KB minutes. Behind a "!" the rule gives up at the first character;
  // on a line of at most a few dozen characters it has little to go back over. Centred text keeps its
  // form, and so does a line that opens with a mark the tokenizer reads before action ("#", "=", "~",
  // "[["). Other lines are forced only where the tokenizer would take them for a heading, a transition or
  // a cue ("BANG!", "SCANNING THE AISLES…" and "JOHN:" over a line are a sound, a shot and a label, which
  // the writer means as action).
  if (left.length > SHORT_FIRST_LINE && !FIRST_MARKS.test(left) && !isCentred(text)) return `${indent}!${left}`;
  const misread = heading || transition || (below !== null && rules.dialogue.test(blockText));
  return misread ? `${indent}!${left}` : text;
}
