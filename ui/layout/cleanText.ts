/** One line of an element's text after clean-up, with its distance in lines from the token's first line. */
export interface CleanLine {
  text: string;
  offset: number;
}

/**
 * Removes inline notes ("[[…]]", possibly over several lines) and paired emphasis markers (pairs may span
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

function plainLines(text: string): CleanLine[] {
  return text.split(/\r?\n/).map((line, offset) => ({ text: line, offset }));
}

/**
 * The lines without their notes. A "[[" pairs with the first "]]" after it; once no "]]" follows, no later
 * "[[" can pair either, so the text is walked once.
 */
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
  let closable = true;
  while (at < text.length) {
    const open = closable ? text.indexOf("[[", at) : -1;
    const close = open >= 0 ? text.indexOf("]]", open + 2) : -1;
    if (close < 0) closable = false;
    const stop = close >= 0 ? open : text.length;
    // The plain text up to the next note (or the end), line by line.
    for (let nl = text.indexOf("\n", at); nl >= 0 && nl < stop; nl = text.indexOf("\n", at)) {
      current += text.slice(at, nl);
      endLine();
      sourceLine++;
      offset = sourceLine;
      at = nl + 1;
    }
    current += text.slice(at, stop);
    if (close < 0) break;
    for (let nl = text.indexOf("\n", open); nl >= 0 && nl < close; nl = text.indexOf("\n", nl + 1)) sourceLine++;
    hadNote = true;
    at = close + 2;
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

interface MarkerRun {
  start: number;
  end: number;
  paired: boolean;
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
  const runs: MarkerRun[] = [];
  const escaped = new Set<number>();
  const blank = (c: string | undefined) => c === undefined || BLANK.test(c);
  // Underscores inside a word (snake_case) neither open nor close emphasis.
  const wordChar = (c: string | undefined) => c !== undefined && WORD_CHAR.test(c);
  // Openers still waiting for their closer, by marker character and run length, oldest first.
  const waiting = new Map<string, { runs: MarkerRun[]; head: number }>();
  for (let i = 0; i < line.length; i++) {
    const ch = line[i];
    if (ch === "\\" && MARKER.test(line[i + 1] ?? "")) {
      escaped.add(i);
      i++;
      continue;
    }
    if (ch !== "*" && ch !== "_") continue;
    let j = i;
    while (line[j + 1] === ch) j++;
    const run: MarkerRun = { start: i, end: j + 1, paired: false };
    runs.push(run);
    i = j;
    const key = `${ch}${run.end - run.start}`;
    const queue = waiting.get(key);
    const closes = !blank(line[run.start - 1]) && !(ch === "_" && wordChar(line[run.end]));
    if (closes && queue && queue.head < queue.runs.length) {
      const opener = queue.runs[queue.head++];
      opener.paired = run.paired = true;
      continue;
    }
    const opens = !blank(line[run.end]) && !(ch === "_" && wordChar(line[run.start - 1]));
    if (!opens) continue;
    if (queue) queue.runs.push(run);
    else waiting.set(key, { runs: [run], head: 0 });
  }
  let out = "";
  let r = 0;
  let from = 0;
  for (let i = 0; i < line.length; i++) {
    if (escaped.has(i)) {
      // The backslash goes; the marker after it is kept.
      out += line.slice(from, i);
      from = i + 1;
      i++;
      continue;
    }
    const run = runs[r];
    if (run && i === run.start) {
      out += line.slice(from, i);
      if (!run.paired) out += line.slice(run.start, run.end);
      from = run.end;
      i = run.end - 1;
      r++;
    }
  }
  return out + line.slice(from);
}
