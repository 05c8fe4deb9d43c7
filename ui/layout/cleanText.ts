/** One line of an element's text after clean-up, with its distance in lines from the token's first line. */
export interface CleanLine {
  text: string;
  offset: number;
}

/**
 * Removes inline notes ("[[…]]", possibly over several lines) and paired emphasis markers. Lines keep their
 * offset from the first line, so a note that spanned lines still moves the lines after it down in the source.
 */
export function cleanLines(text: string): CleanLine[] {
  if (!text.includes("[[") && !text.includes("\r")) {
    return text.split("\n").map((line, offset) => ({ text: removeEmphasis(line), offset }));
  }
  const out: CleanLine[] = [];
  let current = "";
  let offset = 0;
  let sourceLine = 0;
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (ch === "[" && text[i + 1] === "[") {
      const end = text.indexOf("]]", i + 2);
      if (end >= 0) {
        for (let j = i + 2; j < end; j++) if (text[j] === "\n") sourceLine++;
        i = end + 2;
        continue;
      }
      // An unmatched "[[" stays as typed.
      current += "[[";
      i += 2;
      continue;
    }
    if (ch === "\n") {
      out.push({ text: current, offset });
      sourceLine++;
      offset = sourceLine;
      current = "";
    } else if (!(ch === "\r" && text[i + 1] === "\n")) {
      current += ch;
    }
    i++;
  }
  out.push({ text: current, offset });
  for (const l of out) l.text = removeEmphasis(l.text);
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
  char: string;
  paired: boolean;
}

const MARKER = /[*_]/;

/**
 * Removes emphasis markers that come in pairs: a run of "*" or "_" that opens (followed by a non-blank)
 * and a later run of the same character and length that closes (preceded by a non-blank). A lone marker
 * is printed as typed; a backslash before "*" or "_" prints that character.
 */
export function removeEmphasis(line: string): string {
  if (!/[*_\\]/.test(line)) return line;
  const runs: MarkerRun[] = [];
  const escaped = new Set<number>();
  for (let i = 0; i < line.length; i++) {
    const ch = line[i];
    if (ch === "\\" && MARKER.test(line[i + 1] ?? "")) {
      escaped.add(i);
      i++;
      continue;
    }
    if (ch === "*" || ch === "_") {
      let j = i;
      while (line[j + 1] === ch) j++;
      runs.push({ start: i, end: j + 1, char: ch, paired: false });
      i = j;
    }
  }
  const blank = (c: string | undefined) => c === undefined || /\s/.test(c);
  // Underscores inside a word (snake_case) neither open nor close emphasis.
  const wordChar = (c: string | undefined) => c !== undefined && /[\p{L}\p{N}]/u.test(c);
  for (let a = 0; a < runs.length; a++) {
    const open = runs[a];
    if (open.paired || blank(line[open.end])) continue;
    if (open.char === "_" && wordChar(line[open.start - 1])) continue;
    const len = open.end - open.start;
    for (let b = a + 1; b < runs.length; b++) {
      const close = runs[b];
      if (close.paired || close.char !== open.char || close.end - close.start !== len) continue;
      if (blank(line[close.start - 1])) continue;
      if (close.char === "_" && wordChar(line[close.end])) continue;
      open.paired = close.paired = true;
      break;
    }
  }
  let out = "";
  let r = 0;
  for (let i = 0; i < line.length; i++) {
    if (escaped.has(i)) continue; // the backslash; the marker after it is kept below
    const run = runs[r];
    if (run && i === run.start) {
      if (!run.paired) out += line.slice(run.start, run.end);
      i = run.end - 1;
      r++;
      continue;
    }
    out += line[i];
  }
  return out;
}
