import { bidiLibrary, bidiUnits, embeddingLevels, mirrorOf, readsWhollyRightToLeft, RIGHT_TO_LEFT_TEXT } from "./bidiClasses";
import { columnsOfCodePoint } from "./columns";

/**
 * A printed line cut into runs that each print in one face: the screenplay font, one fallback face of
 * the writer's computer, or "?" for a character no font has. Runs come in visual order (the Unicode
 * bidirectional algorithm), each with the cells of the page grid it takes, so every run can be placed at
 * its own column. How a run's shaped glyphs sit in its cells is the shaping module's (shaping.ts).
 */

/** Where one character prints: the screenplay font, a fallback face (by number), nowhere ("?"). */
export type CharacterSource = "screenplay" | "missing" | number;

export interface PrintedRun {
  source: CharacterSource;
  /** The run's characters in logical order (what a shaper is given). */
  text: string;
  /** Whether the run reads right to left: its characters are shown in the reverse of `text`. */
  rtl: boolean;
  /** The first cell of the run, counted from the line's start, and the cells it takes. */
  cell: number;
  cells: number;
}

// Format characters (zero-width spaces and joiners, the byte order mark, bidirectional controls, the soft
// hyphen) and variation selectors: they shape or steer the text around them but print nothing.
const SILENT = /^[\p{Cf}\uFE00-\uFE0F\u{E0100}-\u{E01EF}]$/u;

// Characters of the first plane met so far: 1 prints nothing, 2 prints, 0 not yet known.
const knownSilence = new Uint8Array(0x10000);

/** Whether a character prints nothing of its own. */
export function printsNothing(cp: number): boolean {
  if (cp < 0xad) return false;
  if (cp > 0xffff) return SILENT.test(String.fromCodePoint(cp));
  let known = knownSilence[cp]!;
  if (known === 0) knownSilence[cp] = known = SILENT.test(String.fromCodePoint(cp)) ? 1 : 2;
  return known === 1;
}


function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

// The PDF's text layer gives the library the same units as the runs do.
export { bidiUnits };

/**
 * The runs of one printed line. `sourceOf` tells where each character prints; characters that print
 * nothing are left out. A character printed as "?" is a run of its own, taking at least one cell.
 * `rtl`: the line is one of a paragraph that reads right to left (its direction decided once, by the
 * paragraph's first strong letter), which a line of its own beginning with a Latin word still keeps.
 */
export function printedRuns(text: string, sourceOf: (cp: number) => CharacterSource, rtl = false): PrintedRun[] {
  if (rtl) return joinedOverBlanks(reorderedRuns(text, sourceOf, false, true));
  return RIGHT_TO_LEFT_TEXT.test(text) ? joinedOverBlanks(reorderedRuns(text, sourceOf)) : leftToRightRuns(text, sourceOf);
}

/** A zero-width joiner or non-joiner: prints nothing, but steers how the letters around it join. */
const isJoinerControl = (cp: number) => cp === 0x200c || cp === 0x200d;

/** Cells of a character as its run counts them: one at least for a character printed as "?". */
const cellsIn = (source: CharacterSource, cp: number) =>
  source === "missing" ? Math.max(1, columnsOfCodePoint(cp)) : columnsOfCodePoint(cp);

/**
 * The runs of a line with no right-to-left character: in the line's own order, each run's characters
 * cut out of the line (most lines of a script), not put together character by character. Words of one
 * fallback face with only blanks between them are joined as they come (as `joinedOverBlanks` joins them),
 * the run before the blanks taken up again rather than a run made for the blanks and one for the word.
 */
function leftToRightRuns(text: string, sourceOf: (cp: number) => CharacterSource): PrintedRun[] {
  const runs: PrintedRun[] = [];
  let cell = 0;
  let open: PrintedRun | null = null;
  let kept = ""; // the open run's characters before the last one left out of it
  let from = 0; // where the open run's characters after those start
  for (let i = 0; i < text.length; ) {
    const cp = text.codePointAt(i)!;
    const next = i + (cp > 0xffff ? 2 : 1);
    if (printsNothing(cp)) {
      // A joiner stays in a fallback face's run for the shaper (a Persian word's non-joiner keeps its
      // letters apart), in no cell; any other is left out.
      if (open !== null && !(isJoinerControl(cp) && typeof open.source === "number")) {
        kept += text.slice(from, i);
        from = next;
      }
      i = next;
      continue;
    }
    const source = sourceOf(cp);
    if (open === null || source === "missing" || open.source !== source) {
      const before = runs.length > 0 ? runs[runs.length - 1]! : null;
      if (open !== null) {
        open.text = kept + text.slice(from, i);
        if (typeof source === "number" && before !== null && before.source === source && open.source === "screenplay" && isBlanks(open.text)) {
          // Blanks between two words of one fallback face: the word before goes on over them.
          before.cells += open.cells;
          kept = before.text + open.text;
          from = i;
          runs.pop();
          open = before;
          const cells = cellsIn(source, cp);
          open.cells += cells;
          cell += cells;
          i = next;
          continue;
        }
        runs.push(open);
      }
      open = { source, text: "", rtl: false, cell, cells: 0 };
      kept = "";
      from = i;
    }
    const cells = cellsIn(source, cp);
    open.cells += cells;
    cell += cells;
    i = next;
  }
  if (open !== null) {
    open.text = kept + text.slice(from);
    runs.push(open);
  }
  return runs;
}

/**
 * The runs of a line as the full bidirectional algorithm gives them, without the shortcuts (a line read
 * wholly right to left, rows of letters given to the library as one): for checking them against.
 */
export function printedRunsInFull(text: string, sourceOf: (cp: number) => CharacterSource, rtl = false): PrintedRun[] {
  if (rtl) return joinedOverBlanks(reorderedRuns(text, sourceOf, true, true));
  return RIGHT_TO_LEFT_TEXT.test(text) ? joinedOverBlanks(reorderedRuns(text, sourceOf, true)) : leftToRightRuns(text, sourceOf);
}

/** The runs of a line the bidirectional algorithm reorders: in visual order. */
function reorderedRuns(text: string, sourceOf: (cp: number) => CharacterSource, inFull = false, rtl = false): PrintedRun[] {
  const runs = new VisualRuns(text, sourceOf);
  if (!inFull && readsWhollyRightToLeft(text)) {
    // All at the one right-to-left level: the line shown from its end, a character beyond the first plane whole.
    for (let end = text.length; end > 0; ) {
      let start = end - 1;
      if (start > 0 && isLowSurrogate(text.charCodeAt(start)) && isHighSurrogate(text.charCodeAt(start - 1))) start--;
      runs.add(start, end, true);
      end = start;
    }
    return runs.done();
  }
  const bidi = bidiLibrary();
  // The paragraph's direction where it reads right to left, else the line's own first strong letter's.
  const direction = rtl ? "rtl" : undefined;
  const levels = inFull ? bidi.getEmbeddingLevels(bidiUnits(text), direction) : embeddingLevels(text, direction);
  // A plain array: a typed one costs more to make than a line's reordering.
  const order: number[] = [];
  for (let i = 0; i < text.length; i++) order.push(i);
  for (const [first, last] of bidi.getReorderSegments(text, levels)) {
    for (let a = first!, b = last!; a < b; a++, b--) {
      const at = order[a]!;
      order[a] = order[b]!;
      order[b] = at;
    }
  }
  for (let k = 0; k < order.length; k++) {
    const i = order[k]!;
    const unit = text.charCodeAt(i);
    if (isLowSurrogate(unit) && i > 0 && isHighSurrogate(text.charCodeAt(i - 1))) continue;
    const end = isHighSurrogate(unit) && i + 1 < text.length && isLowSurrogate(text.charCodeAt(i + 1)) ? i + 2 : i + 1;
    runs.add(i, end, (levels.levels[i]! & 1) === 1);
  }
  return runs.done();
}

/**
 * Runs put together from a line's characters given in visual order. Each run's text is cut out of the
 * line in logical order, a stretch at a time, rather than built character by character: right to left
 * the characters come from the end of the run's text backwards.
 */
class VisualRuns {
  private readonly runs: PrintedRun[] = [];
  private cell = 0;
  private open: PrintedRun | null = null;
  /** The open run's characters other than the stretch [from, to) of the line: after it right to left, before it left to right. */
  private kept = "";
  private from = 0;
  private to = 0;

  constructor(
    private readonly text: string,
    private readonly sourceOf: (cp: number) => CharacterSource,
  ) {}

  /** The next character in visual order: the line's units [start, end), in a right-to-left stretch or not. */
  add(start: number, end: number, rtl: boolean): void {
    const mirror = rtl && end - start === 1 ? mirrorOf(this.text.charCodeAt(start)) : null;
    const cp = mirror !== null ? mirror.codePointAt(0)! : this.text.codePointAt(start)!;
    let open = this.open;
    if (printsNothing(cp)) {
      // A joiner stays in a fallback face's run for the shaper, in no cell; any other is left out.
      if (isJoinerControl(cp) && open !== null && typeof open.source === "number" && open.rtl === rtl) this.take(start, end, null);
      return;
    }
    const source = this.sourceOf(cp);
    if (open === null || source === "missing" || open.source !== source || open.rtl !== rtl) {
      this.close();
      open = this.open = { source, text: "", rtl, cell: this.cell, cells: 0 };
      this.kept = "";
      this.from = this.to = start;
    }
    this.take(start, end, mirror);
    const cells = cellsIn(source, cp);
    open.cells += cells;
    this.cell += cells;
  }

  /** The runs, the last one closed. */
  done(): PrintedRun[] {
    this.close();
    return this.runs;
  }

  /** Puts the units [start, end) into the open run's text, or the mirror shown in their place. */
  private take(start: number, end: number, mirror: string | null): void {
    const text = this.text;
    if (!this.open!.rtl) {
      if (start !== this.to) {
        this.kept += text.slice(this.from, this.to);
        this.from = start;
      }
      this.to = end;
    } else if (mirror !== null) {
      this.kept = mirror + text.slice(this.from, this.to) + this.kept;
      this.from = this.to = start;
    } else {
      if (end !== this.from) {
        this.kept = text.slice(this.from, this.to) + this.kept;
        this.to = end;
      }
      this.from = start;
    }
  }

  private close(): void {
    const open = this.open;
    if (open === null) return;
    const stretch = this.text.slice(this.from, this.to);
    open.text = open.rtl ? stretch + this.kept : this.kept + stretch;
    this.runs.push(open);
    this.open = null;
  }
}

/** Whether a text is one blank or more and nothing else. */
function isBlanks(text: string): boolean {
  if (text === "") return false;
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) !== 0x20) return false;
  return true;
}

/**
 * Words of one fallback face with only blanks between them print as one run of that face: shaped whole,
 * the room its glyphs leave in its cells goes to its blanks rather than into its words.
 */
function joinedOverBlanks(runs: PrintedRun[]): PrintedRun[] {
  if (runs.length < 3) return runs;
  const joined: PrintedRun[] = [];
  for (let i = 0; i < runs.length; i++) {
    const run = runs[i]!;
    const before = joined.length > 0 ? joined[joined.length - 1] : undefined;
    const after = runs[i + 1];
    if (
      before &&
      after &&
      run.source === "screenplay" &&
      typeof before.source === "number" &&
      before.source === after.source &&
      before.rtl === after.rtl &&
      isBlanks(run.text)
    ) {
      // Right to left, the run shown first (on the left) holds the later characters.
      before.text = before.rtl ? after.text + run.text + before.text : before.text + run.text + after.text;
      before.cells += run.cells + after.cells;
      i++;
      continue;
    }
    joined.push(run);
  }
  return joined;
}

/** The characters of a run in the order they are shown, mirrored where they read right to left. */
export function shownText(run: PrintedRun): string {
  if (!run.rtl || run.text.length < 2) return run.text;
  // The units from the end, a character beyond the first plane keeping its two units in order, made
  // into one string at once: a string added to character by character is a chain of as many pieces,
  // which lives as long as the line is kept.
  const text = run.text;
  const units = shownUnits;
  units.length = 0;
  for (let i = text.length; i > 0; ) {
    const last = text.charCodeAt(i - 1);
    if (i >= 2 && isLowSurrogate(last) && isHighSurrogate(text.charCodeAt(i - 2))) {
      units.push(text.charCodeAt(i - 2), last);
      i -= 2;
    } else {
      units.push(last);
      i--;
    }
  }
  if (units.length <= UNITS_AT_ONCE) return String.fromCharCode.apply(null, units);
  let shown = "";
  for (let k = 0; k < units.length; k += UNITS_AT_ONCE) shown += String.fromCharCode.apply(null, units.slice(k, k + UNITS_AT_ONCE));
  return shown;
}

// The units of a run being reversed, the list kept for the next call, and how many are made into a
// string at once (each is an argument of the call).
const shownUnits: number[] = [];
const UNITS_AT_ONCE = 4096;

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}
