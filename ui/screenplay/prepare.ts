// The text handed to the tokenizer: the writer's text with the blank lines the tokenizer needs around
// headings, cues, sections and synopses that writers often leave out, and with the few shapes the
// tokenizer would misread (or backtrack on without end) rewritten so that it reads what the editor shows.

import { Lexer, rules } from "fountain-js";
import { FORCED_CHARACTER_PATTERN, classifyLine, createLineState, leavesNoteOpen, openBoneyardStart, type LineKind } from "./classifier";
import { isBlankLine, splitLines } from "./lines";
import { noteSpans } from "./noteSpans";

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
 * `restoreTokenText` turns it back into the line break.
 */
const NOTE_BREAK = "\uFDD0";
/** Stands for the value of a title key written without one, so that the title page does not end there. */
const EMPTY_VALUE = "\uFDD1";
/**
 * Marks the "]]" put after a note line whose note does not close before an empty line: the editor shows
 * the line as a note, so no stage prints it (the note does not continue over the empty line either).
 */
const NOTE_CLOSE = "\uFDD2";
/**
 * The name of the cue put over a speech the editor shows without one (a parenthetical after an empty
 * line): the tokenizer reads a speech only under a cue, and the cue with this name is dropped again.
 */
const NO_CUE = "\uFDD3";
const MARKS = /[\uFDD0\uFDD1\uFDD2\uFDD3]/g;
/** The most lines a speech without a cue may hold and still be given one for the tokenizer. */
const LONGEST_CUELESS_SPEECH = 200;

/** Whether a token is the cue put over a speech that has none in the script. */
export function isAddedCue(type: string, text: string | undefined): boolean {
  return type === "character" && text === NO_CUE;
}

/** Title keys the tokenizer opens a title page with. */
const OPENING_TITLE_KEY = /^\s*(?:title|credit|authors?|source|notes|draft ?date|date|contact|copyright|revisions?):/i;
/** Any key line of a title page, as the tokenizer reads one. */
const TITLE_KEY = /^\s*[\w ]+(?<!\\):([^\S\n]*)(.*)$/;
/** A title value line the tokenizer accepts under its key. */
const INDENTED_VALUE = /^(?: {3}|\t)/;

export function shortenBlankRuns(line: string): string {
  if (line.length <= MAX_BLANK_RUN) return line;
  return line.replace(LONG_BLANK_RUN, (run) => run.slice(0, MAX_BLANK_RUN));
}

/** A line as the tokenizer may see it: separators as blanks, long runs of blanks shortened. */
function tokenizerLine(line: string): string {
  return shortenBlankRuns(line.includes("\u2028") || line.includes("\u2029") ? line.replace(SEPARATORS, " ") : line);
}

/** A token's text with the marks of the preparation taken out again. */
export function restoreTokenText(text: string): string {
  return text.replace(MARKS, (mark) => (mark === NOTE_BREAK ? "\n" : ""));
}

/** Whether any token text may carry a mark of the preparation (cheap test on the prepared lines). */
export function hasPreparationMarks(prepared: readonly string[]): boolean {
  return prepared.some(
    (line) => line.includes(NOTE_BREAK) || line.includes(EMPTY_VALUE) || line.includes(NOTE_CLOSE) || line.includes(NO_CUE),
  );
}

const lexerStatics = Lexer as unknown as { scanIndex?: number };

/**
 * The title page's lines as the tokenizer should read them, from its first line with content up to the
 * first blank line (or the first line the tokenizer cannot take as part of it), or null when the text does not open with a title key. A key written without a value
 * takes the unindented lines below it as its value (they are indented for the tokenizer); a key with no
 * value at all gets an empty one.
 */
function titlePageLines(lines: readonly string[], start: number): string[] | null {
  if (start >= lines.length || !OPENING_TITLE_KEY.test(lines[start])) return null;
  let end = start;
  while (end < lines.length && !isBlankLine(lines[end])) end++;
  const out: string[] = [];
  let openKey = -1;
  // Inside the unindented value lines of a key written without a value.
  let valueRun = false;
  const closeKey = () => {
    if (openKey >= 0) out[openKey] += EMPTY_VALUE;
    openKey = -1;
  };
  for (let i = start; i < end; i++) {
    const line = tokenizerLine(lines[i]);
    const key = TITLE_KEY.exec(line);
    if (key) {
      closeKey();
      valueRun = false;
      if (key[2].trim() === "") openKey = out.length;
      out.push(line);
    } else if (INDENTED_VALUE.test(line)) {
      openKey = -1;
      valueRun = false;
      out.push(line);
    } else if (openKey >= 0 || valueRun) {
      openKey = -1;
      valueRun = true;
      out.push(`   ${line.trimStart()}`);
    } else {
      // The tokenizer ends the title page here; the rest of the block is body text.
      break;
    }
  }
  closeKey();
  return out;
}

/**
 * Number of lines from `start` that the tokenizer reads as the title page, given those lines as prepared.
 * Blank lines must not be inserted there: they would end the title page early.
 */
function titlePageLength(title: readonly string[]): number {
  const head = title.join("\n");
  if (!rules.title_page.test(head)) return 0;
  lexerStatics.scanIndex = 0;
  Lexer.tokenizeTitlePage(head);
  const covered = head.slice(0, lexerStatics.scanIndex ?? 0);
  if (covered === "") return 0;
  const breaks = covered.split("\n").length - 1;
  return covered.endsWith("\n") ? breaks : breaks + 1;
}

/**
 * For each line, whether its line break lies inside a note ("[[" … "]]") that closes further down in the
 * same paragraph (a byte per line, 1 for such a break), or null when no line's break does. A note never
 * spans an empty line, a boneyard mark, or the open boneyard at the end; it does span a line of blanks.
 */
function breaksInsideNotes(lines: readonly string[], from: number, to: number): Uint8Array | null {
  let joined: Uint8Array | null = null;
  let openAt = -1;
  for (let i = from; i < to; i++) {
    const line = lines[i];
    if (line === "" || line.includes("/*") || line.includes("*/")) {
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
 * that leaves its "[[" open takes the lines below it up to its "]]" or an empty line), so that the note
 * is one piece for the tokenizer and none of its lines prints, closed or not.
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

/** A line that begins a note ("[[" first) and leaves a note open at its end. */
function opensUnclosedNote(line: string): boolean {
  if (!line.trimStart().startsWith("[[")) return false;
  const spans = noteSpans(line);
  return line.includes("[[", spans.length > 0 ? spans[spans.length - 1][1] : 0);
}

export function prepareForTokenizer(text: string): string {
  const lines = splitLines(text);
  const state = createLineState();
  return prepareLines(
    lines,
    lines.map((line) => classifyLine(line, state)),
  ).join("\n");
}

/**
 * The lines of the prepared text, from lines already classified line by line (`classifyLine` with one
 * fresh state).
 */
export function prepareLines(lines: readonly string[], kinds: readonly LineKind[]): string[] {
  let first = 0;
  while (first < lines.length && isBlankLine(lines[first])) first++;
  const out: string[] = [];
  for (let i = 0; i < first; i++) out.push(tokenizerLine(lines[i]));

  let bodyStart = first;
  const title = titlePageLines(lines, first);
  if (title) {
    const length = titlePageLength(title);
    for (let i = 0; i < length; i++) out.push(title[i]);
    bodyStart = first + length;
  }

  // What the editor greys out as a boneyard that is never closed is never printed either.
  const openBoneyard = openBoneyardStart(lines);
  const bodyEnd = openBoneyard >= bodyStart ? openBoneyard : lines.length;

  // The pieces: each line as the tokenizer gets it (a note over several lines is one piece) with the
  // classifier's kind of its first line. A piece's text is made when it is read, from its first line: a
  // script of a million lines is not copied into further lists of a million texts and kinds.
  const joined = joinNoteContinuations(lines, kinds, bodyStart, bodyEnd, breaksInsideNotes(lines, bodyStart, bodyEnd));
  const starts = joined ? pieceStarts(joined, bodyStart, bodyEnd) : null;
  const pieceCount = starts ? starts.length : bodyEnd - bodyStart;
  const firstLine = (p: number) => (starts ? starts[p] : bodyStart + p);
  const pieceText = (p: number): string => {
    const first = firstLine(p);
    let i = first;
    let text = tokenizerLine(lines[i]);
    while (joined?.[i] && i + 1 < bodyEnd) text += NOTE_BREAK + tokenizerLine(lines[++i]);
    if (kinds[first] === "note" && opensUnclosedNote(text)) text += `${NOTE_CLOSE}]]`;
    return text;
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
  const kindOf = (p: number) => kinds[firstLine(p)];

  const blank = (i: number) => i < 0 || i >= pieceCount || isBlankLine(textOf(i));
  // Where a blank line goes in front of a piece: the editor sees a new element begin there.
  const apart = (i: number) =>
    i > 0 &&
    !blank(i - 1) &&
    !blank(i) &&
    kindOf(i) !== "dialogue" &&
    startsElement(kindOf(i), kindOf(i - 1), i + 1 < pieceCount ? textOf(i + 1) : undefined);
  // The tokenizer copies a speech's list of parentheticals for each one it adds, so a speech of
  // thousands of them takes minutes. Real speeches without a cue are a line or a few; one past this
  // length (a file of nothing but "(MORE)" lines, say) goes to the tokenizer as it stands, as action.
  const speechFitsTokenizer = (i: number): boolean => {
    for (let j = i + 1; j <= i + LONGEST_CUELESS_SPEECH; j++) if (blank(j) || apart(j)) return true;
    return false;
  };
  let apartHere = apart(0);
  for (let i = 0; i < pieceCount; i++) {
    const apartNext = apart(i + 1);
    if (apartHere) out.push("");
    const text = textOf(i);
    // Only the first piece of a block is read on its own by the tokenizer; the rest belong to the block.
    const opensBlock = !blank(i) && (i === 0 || apartHere || blank(i - 1));
    if (blank(i)) {
      // A line of blanks keeps a speech going for the tokenizer only as two spaces, and ends anything
      // else only when it holds none: it goes on as the editor reads it.
      out.push(text === "" ? text : kindOf(i) === "dialogue" ? "  " : "");
    } else if (!opensBlock) {
      const kind = kindOf(i);
      out.push(kind === "lyrics" ? asLyrics(text) : kind === "action" ? asForcedAction(text) : text);
    } else {
      // The tokenizer reads a speech only under a cue: one the editor shows without a cue gets an
      // added cue, which is dropped again after tokenizing.
      if (kindOf(i) === "parenthetical" && speechFitsTokenizer(i)) out.push(`@${NO_CUE}`);
      const below = blank(i + 1) || apartNext ? null : textOf(i + 1);
      out.push(asTheEditorReadsIt(text, kindOf(i), below));
    }
    apartHere = apartNext;
  }
  return out;
}

/** The first line of each piece from `from` to `to`: a line whose break lies inside a note joins the next. */
function pieceStarts(joined: Uint8Array, from: number, to: number): Int32Array {
  let count = 0;
  for (let i = from; i < to; i++, count++) while (joined[i] && i + 1 < to) i++;
  const starts = new Int32Array(count);
  count = 0;
  for (let i = from; i < to; i++) {
    starts[count++] = i;
    while (joined[i] && i + 1 < to) i++;
  }
  return starts;
}

/**
 * A lyrics line as the tokenizer takes one: it reads "~ La la" (a blank after the tilde) as text and
 * prints the tilde, where the editor shows a sung line.
 */
function asLyrics(text: string): string {
  return text.replace(/^(\s*)~[^\S\n]+(?=\S)/, "$1~");
}

/**
 * A forced action line as the tokenizer takes one: it keeps the "!" of "! She runs." (a blank after the
 * mark), which forces action in the editor and never prints.
 */
function asForcedAction(text: string): string {
  return text.replace(/^(\s*)![^\S\n]+(?=\S)/, "$1!");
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
 * The first line of a block (`below`: the block's second line, null for a block of one line), forced to
 * what the editor shows where the tokenizer would read it otherwise: a line on its own that the editor
 * shows as action but the tokenizer would take for a heading or a transition (".HOUSE" under a heading,
 * set apart by a blank line) is forced to action with "!"; a cue the editor shows that the tokenizer would
 * not take for one (".HOUSE" over a speech) is forced with "@". The tokenizer takes both marks off again.
 * A joint cue such as "JOHN & MARY" stays the tokenizer's cue: the cast credits both names with it.
 */
function asTheEditorReadsIt(text: string, kind: LineKind, below: string | null): string {
  const left = text.trimStart();
  const indent = text.slice(0, text.length - left.length);
  const blockText = below === null ? text : `${text}\n${below}`;
  // The tokenizer's order: a heading, then centred text, then a transition, then a cue over a speech.
  const heading = rules.scene_heading.test(text);
  const transition = !heading && !rules.centered.test(text) && rules.transition.test(text);
  const editorCue = kind === "character" && (below !== null || FORCED_CHARACTER_PATTERN.test(left));
  if (editorCue) {
    if (below === null || left.startsWith("@") || (!heading && !transition && rules.dialogue.test(blockText))) return text;
    return `${indent}@${left}`;
  }
  switch (kind) {
    case "lyrics":
      return asLyrics(text);
    case "synopsis":
      // An indented synopsis or page break ("   ===") is one as written at the margin.
      return left;
    case "scene-heading":
      // The editor's headings include shapes the tokenizer misses ("EXT/INT.", "E/I.", "INT-HOUSE"),
      // as public scripts write them: forced with "." (which never prints).
      return heading ? text : `${indent}.${left}`;
    case "transition": {
      // The editor's transitions include shapes the tokenizer misses ("FADE IN", "MONTAGE:", "cut to:"):
      // forced with ">". A "!" before a transition ("!CUT TO:") forces nothing in the editor and never prints.
      const bare = left.startsWith("!") ? left.slice(1).trimStart() : left;
      const reads = rules.transition.test(bare) && !rules.centered.test(bare) && !rules.scene_heading.test(bare);
      return reads ? `${indent}${bare}` : `${indent}> ${bare}`;
    }
    case "action":
    case "character":
      break;
    default:
      return text;
  }
  if (left.startsWith("!")) return asForcedAction(text);
  // A line the editor shows as action that the tokenizer would take for a heading or a transition, or
  // for a cue over the line below it: "BANG!", "SCANNING THE AISLES…" and "JOHN:" over a line are a sound,
  // a shot and a label, which the writer means as action; none is a name. Forced with "!".
  const misread = heading || transition || (below !== null && rules.dialogue.test(blockText));
  return misread ? `${indent}!${left}` : text;
}
