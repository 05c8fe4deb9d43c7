import { noteSpans } from "./model";
/** One line of an element's text after clean-up, with its distance in lines from the token's first line. */
export interface CleanLine {
  text: string;
  offset: number;
}

/**
 * Removes inline notes ("[[…]]", possibly over several lines, never over an empty one) and paired emphasis markers (pairs may span
 * the lines of the element). Lines keep their offset from the first line, so a note that spanned lines
 * still moves the lines after it down in the source. A line that held nothing but notes is dropped: a note
 * takes no room on the page.
 */
export function cleanLines(text: string): CleanLine[] {
  const lines = text.includes("[[") ? withoutNotes(text) : plainLines(text);
  if (!/[*_\\]/.test(text)) return lines;
  const cleaned = removeEmphasis(lines.map((l) => l.text).join("\n")).split("\n");
  return lines.map((l, i) => ({ text: cleaned[i], offset: l.offset }));
}

/**
 * The clean lines one by one, as `cleanLines` gives them: a text without notes or emphasis is walked
 * line by line without an array of its lines (a paragraph may have a million).
 */
export function eachCleanLine(text: string, each: (line: string, offset: number) => void): void {
  if (text.includes("[[") || /[*_\\]/.test(text)) {
    for (const line of cleanLines(text)) each(line.text, line.offset);
    return;
  }
  let offset = 0;
  let at = 0;
  for (let nl = text.indexOf("\n"); nl >= 0; nl = text.indexOf("\n", at)) {
    each(text.slice(at, nl > at && text.charCodeAt(nl - 1) === 0x0d ? nl - 1 : nl), offset++);
    at = nl + 1;
  }
  each(at === 0 ? text : text.slice(at), offset);
}

function plainLines(text: string): CleanLine[] {
  return text.split(/\r?\n/).map((line, offset) => ({ text: line, offset }));
}

/** The lines without their notes (which never continue over an empty line). */
function withoutNotes(text: string): CleanLine[] {
  const out: CleanLine[] = [];
  let current = "";
  let hadNote = false;
  let offset = 0;
  let sourceLine = 0;
  const endLine = () => {
    // A line emptied by its notes disappears; a line that was blank as written stays.
    if (!(hadNote && current.trim() === "")) out.push({ text: current.endsWith("\r") ? current.slice(0, -1) : current, offset });
    current = "";
    hadNote = false;
  };
  let at = 0;
  const spans = noteSpans(text);
  for (let s = 0; s <= spans.length; s++) {
    const [open, close] = s < spans.length ? spans[s] : [text.length, text.length];
    // The plain text up to the next note (or the end), line by line.
    for (let nl = text.indexOf("\n", at); nl >= 0 && nl < open; nl = text.indexOf("\n", at)) {
      current += text.slice(at, nl);
      endLine();
      sourceLine++;
      offset = sourceLine;
      at = nl + 1;
    }
    current += text.slice(at, open);
    if (s === spans.length) break;
    for (let nl = text.indexOf("\n", open); nl >= 0 && nl < close; nl = text.indexOf("\n", nl + 1)) sourceLine++;
    hadNote = true;
    at = close;
  }
  endLine();
  return out;
}

/** The cleaned text with its lines joined by "\n" (offsets dropped). */
export function cleanText(text: string): string {
  return cleanLines(text)
    .map((l) => l.text)
    .join("\n");
}

const MARKER = /[*_]/;
const BLANK = /\s/;
const WORD_CHAR = /[\p{L}\p{N}]/u;

/**
 * Removes emphasis markers that come in pairs: a run of "*" or "_" that opens (followed by a non-blank)
 * and a later run of the same character and length that closes (preceded by a non-blank). Each opener
 * pairs with the first closer after it that no earlier opener took. A lone marker is printed as typed; a
 * backslash before "*" or "_" prints that character. Pairs may span lines.
 */
export function removeEmphasis(line: string): string {
  if (!/[*_\\]/.test(line)) return line;
  // Runs of markers as parallel lists (long lines hold hundreds of thousands of them).
  const starts: number[] = [];
  const ends: number[] = [];
  const paired: boolean[] = [];
  const escaped: number[] = [];
  const blank = (c: string | undefined) => c === undefined || BLANK.test(c);
  // Underscores inside a word (snake_case) neither open nor close emphasis.
  const wordChar = (c: string | undefined) => c !== undefined && WORD_CHAR.test(c);
  // Openers still waiting for their closer, by marker and run length ("*" positive, "_" negative), oldest first.
  const waiting = new Map<number, { runs: number[]; head: number }>();
  for (let i = 0; i < line.length; i++) {
    const ch = line[i];
    if (ch === "\\" && MARKER.test(line[i + 1] ?? "")) {
      escaped.push(i);
      i++;
      continue;
    }
    if (ch !== "*" && ch !== "_") continue;
    let j = i;
    while (line[j + 1] === ch) j++;
    const run = starts.length;
    starts.push(i);
    ends.push(j + 1);
    paired.push(false);
    i = j;
    const key = ch === "*" ? ends[run] - starts[run] : starts[run] - ends[run];
    const queue = waiting.get(key);
    const closes = !blank(line[starts[run] - 1]) && !(ch === "_" && wordChar(line[ends[run]]));
    if (closes && queue && queue.head < queue.runs.length) {
      paired[queue.runs[queue.head++]] = paired[run] = true;
      continue;
    }
    const opens = !blank(line[ends[run]]) && !(ch === "_" && wordChar(line[starts[run] - 1]));
    if (!opens) continue;
    if (queue) queue.runs.push(run);
    else waiting.set(key, { runs: [run], head: 0 });
  }
  // The text without the paired runs and without the backslashes of escaped markers.
  const cuts: Array<[number, number]> = [];
  let e = 0;
  for (let r = 0; r <= starts.length; r++) {
    const at = r < starts.length ? starts[r] : line.length;
    for (; e < escaped.length && escaped[e] < at; e++) cuts.push([escaped[e], escaped[e] + 1]);
    if (r < starts.length && paired[r]) cuts.push([starts[r], ends[r]]);
  }
  if (cuts.length === 0) return line;
  const pieces: string[] = [];
  let from = 0;
  for (const [start, end] of cuts) {
    pieces.push(line.slice(from, start));
    from = end;
  }
  pieces.push(line.slice(from));
  return pieces.join("");
}
