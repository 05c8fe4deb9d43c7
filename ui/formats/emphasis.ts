// Fountain emphasis (*italic*, **bold**, ***both***, _underline_) read into styled runs.

export interface EmphasisRun {
  text: string;
  bold: boolean;
  italic: boolean;
  underline: boolean;
}

const BLANK = /\s/;
const WORD_CHAR = /[\p{L}\p{N}]/u;
const MARKER_CHAR = /[*_]/;

/** The styles a paired run of markers sets: one "*" italic, two bold, three or more both; "_" underline. */
function stylesOf(char: string, length: number): { bold: number; italic: number; underline: number } {
  if (char === "_") return { bold: 0, italic: 0, underline: 1 };
  return { bold: length >= 2 ? 1 : 0, italic: length === 1 || length >= 3 ? 1 : 0, underline: 0 };
}

/**
 * Splits text into runs of one style each, with the characters that print. A run of "*" or "_" is a
 * marker only when it pairs: an opener (followed by a non-blank) with a later closer of the same
 * character and length (preceded by a non-blank); each opener takes the first closer after it that no
 * earlier opener took. An underscore inside a word (john_doe_smith) neither opens nor closes, so a
 * mail address or a name prints as typed; stars may pair inside a word (a*b*c). A marker without a
 * partner, and a star between blanks (2 * 3), print as typed; a backslash before "*" or "_" prints that
 * character. Line breaks are blanks, so pairs may span the lines of one element. Linear in the text.
 */
export function parseEmphasis(text: string): EmphasisRun[] {
  if (!/[*_\\]/.test(text)) return text === "" ? [] : [{ text, bold: false, italic: false, underline: false }];
  // Runs of markers as parallel lists (long lines hold hundreds of thousands of them).
  const starts: number[] = [];
  const ends: number[] = [];
  // 1 opens a pair, -1 closes one, 0 prints as typed.
  const role: number[] = [];
  const escaped: number[] = [];
  const blank = (c: string | undefined) => c === undefined || BLANK.test(c);
  const wordChar = (c: string | undefined) => c !== undefined && WORD_CHAR.test(c);
  // Openers still waiting for their closer, by marker and run length ("*" positive, "_" negative), oldest first.
  const waiting = new Map<number, { runs: number[]; head: number }>();
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === "\\" && MARKER_CHAR.test(text[i + 1] ?? "")) {
      escaped.push(i);
      i++;
      continue;
    }
    if (ch !== "*" && ch !== "_") continue;
    let j = i;
    while (text[j + 1] === ch) j++;
    const run = starts.length;
    starts.push(i);
    ends.push(j + 1);
    role.push(0);
    i = j;
    const key = ch === "*" ? ends[run] - starts[run] : starts[run] - ends[run];
    const queue = waiting.get(key);
    const closes = !blank(text[starts[run] - 1]) && !(ch === "_" && wordChar(text[ends[run]]));
    if (closes && queue && queue.head < queue.runs.length) {
      role[queue.runs[queue.head++]] = 1;
      role[run] = -1;
      continue;
    }
    const opens = !blank(text[ends[run]]) && !(ch === "_" && wordChar(text[starts[run] - 1]));
    if (!opens) continue;
    if (queue) queue.runs.push(run);
    else waiting.set(key, { runs: [run], head: 0 });
  }

  // The text without the paired runs and the backslashes of escapes; each pair switches its styles on
  // and off (counted, so pairs that overlap or nest with the same style keep it until the last closes).
  const runs: EmphasisRun[] = [];
  const depth = { bold: 0, italic: 0, underline: 0 };
  let pieces: string[] = [];
  let style = { bold: false, italic: false, underline: false };
  const closeRun = () => {
    const t = pieces.join("");
    if (t !== "") runs.push({ text: t, ...style });
    pieces = [];
  };
  let from = 0;
  let e = 0;
  for (let r = 0; r <= starts.length; r++) {
    const at = r < starts.length ? starts[r] : text.length;
    for (; e < escaped.length && escaped[e] < at; e++) {
      pieces.push(text.slice(from, escaped[e]));
      from = escaped[e] + 1;
    }
    if (r === starts.length) break;
    if (role[r] === 0) continue;
    pieces.push(text.slice(from, starts[r]));
    from = ends[r];
    const change = stylesOf(text[starts[r]], ends[r] - starts[r]);
    depth.bold += role[r] * change.bold;
    depth.italic += role[r] * change.italic;
    depth.underline += role[r] * change.underline;
    const next = { bold: depth.bold > 0, italic: depth.italic > 0, underline: depth.underline > 0 };
    if (next.bold !== style.bold || next.italic !== style.italic || next.underline !== style.underline) {
      closeRun();
      style = next;
    }
  }
  pieces.push(text.slice(from));
  closeRun();
  return runs;
}

/** The characters that print once the emphasis markers are read (the runs' text joined). */
export function printedEmphasisText(text: string): string {
  if (!/[*_\\]/.test(text)) return text;
  return parseEmphasis(text)
    .map((r) => r.text)
    .join("");
}

/** The runs of a text split at its line breaks, a pair of markers still spanning the lines: one list per line. */
export function emphasisLines(text: string): EmphasisRun[][] {
  const lines: EmphasisRun[][] = [[]];
  for (const run of parseEmphasis(text)) {
    run.text.split("\n").forEach((piece, i) => {
      if (i > 0) lines.push([]);
      if (piece !== "") lines[lines.length - 1].push({ ...run, text: piece });
    });
  }
  return lines;
}

export interface StyledText {
  text: string;
  bold: boolean;
  italic: boolean;
  underline: boolean;
}

type Style = "bold" | "italic" | "underline";
const MARKERS: Record<Style, string> = { bold: "**", italic: "*", underline: "_" };

/** Adjacent pieces of the same style become one; empty pieces go. */
function mergedRuns(runs: readonly StyledText[]): StyledText[] {
  const out: StyledText[] = [];
  for (const run of runs) {
    if (run.text === "") continue;
    const last = out.at(-1);
    if (last && last.bold === run.bold && last.italic === run.italic && last.underline === run.underline) last.text += run.text;
    else out.push({ ...run });
  }
  return out;
}

/**
 * Literal stars and underscores escaped as asked; one that follows a literal backslash is always escaped,
 * or the backslash would read as its escape.
 */
function escapeRunText(text: string, escapeStars: boolean, escapeUnderscores: boolean): string {
  // Only the markers are visited: a text of millions of characters is not rebuilt one at a time.
  return text.replace(/[*_]/g, (c: string, i: number) => {
    const afterBackslash = i > 0 && text[i - 1] === "\\";
    return (c === "*" ? escapeStars : escapeUnderscores) || afterBackslash ? `\\${c}` : c;
  });
}

/**
 * Markers opened when they are needed and closed innermost first, each style once per stretch; styles
 * opened together are nested so that the one that lasts longest is outermost (by `order` on a tie).
 */
function nestedMarkup(runs: readonly StyledText[], order: readonly Style[], escape: (text: string) => string): string {
  const open: Style[] = [];
  const extent = (style: Style, from: number) => {
    let k = from;
    while (k < runs.length && runs[k][style]) k++;
    return k - from;
  };
  let out = "";
  runs.forEach((run, i) => {
    const firstUnwanted = open.findIndex((style) => !run[style]);
    if (firstUnwanted >= 0) {
      while (open.length > firstUnwanted) out += MARKERS[open.pop()!];
    }
    const opening = order.filter((style) => run[style] && !open.includes(style));
    if (opening.length > 1) {
      const lasting = new Map(opening.map((style) => [style, extent(style, i)]));
      opening.sort((a, b) => lasting.get(b)! - lasting.get(a)!);
    }
    for (const style of opening) {
      out += MARKERS[style];
      open.push(style);
    }
    out += escape(run.text);
  });
  while (open.length > 0) out += MARKERS[open.pop()!];
  return out;
}

const STYLE_BITS: Record<Style, number> = { bold: 1, italic: 2, underline: 4 };

/**
 * The pieces with blanks at the edges of each styled stretch taken out of it: a marker must touch a
 * non-blank to pair, and a blank shows no bold or italic.
 */
function blankEdgesOutside(pieces: readonly StyledText[]): StyledText[] {
  if (!pieces.some((p) => /^\s|\s$/.test(p.text) && (p.bold || p.italic || p.underline))) return [...pieces];
  const text = pieces.map((p) => p.text).join("");
  const bits = new Uint8Array(text.length);
  let at = 0;
  for (const p of pieces) {
    const b = (p.bold ? STYLE_BITS.bold : 0) | (p.italic ? STYLE_BITS.italic : 0) | (p.underline ? STYLE_BITS.underline : 0);
    bits.fill(b, at, at + p.text.length);
    at += p.text.length;
  }
  const blank = (i: number) => /\s/.test(text[i]);
  for (const bit of Object.values(STYLE_BITS)) {
    for (let i = 0; i < text.length; ) {
      if (!(bits[i] & bit)) {
        i++;
        continue;
      }
      let end = i;
      while (end < text.length && bits[end] & bit) end++;
      for (let k = i; k < end && blank(k); k++) bits[k] &= ~bit;
      for (let k = end - 1; k >= i && blank(k); k--) bits[k] &= ~bit;
      i = end;
    }
  }
  const out: StyledText[] = [];
  for (let i = 0; i < text.length; ) {
    let end = i;
    while (end < text.length && bits[end] === bits[i]) end++;
    out.push({
      text: text.slice(i, end),
      bold: (bits[i] & STYLE_BITS.bold) !== 0,
      italic: (bits[i] & STYLE_BITS.italic) !== 0,
      underline: (bits[i] & STYLE_BITS.underline) !== 0,
    });
    i = end;
  }
  return out;
}

const sameRuns = (a: readonly StyledText[], b: readonly StyledText[]) =>
  a.length === b.length &&
  a.every((r, i) => r.text === b[i].text && r.bold === b[i].bold && r.italic === b[i].italic && r.underline === b[i].underline);

/**
 * Styled pieces of text written as Fountain emphasis that `parseEmphasis` reads back as the same pieces,
 * so a script read from another format and written again keeps its emphasis unchanged. A sequence the
 * markers cannot express (a bold stretch ending where an italic one begins, an underline inside a word)
 * keeps its text unstyled; blanks at the edge of a styled stretch are written outside its markers.
 */
export function emphasisMarkup(runs: readonly StyledText[]): string {
  // Double brackets stay as written: whether they make a note depends on the script around them.
  const pieces = blankEdgesOutside(mergedRuns(runs));
  const styled = pieces.some((r) => r.bold || r.italic || r.underline);
  const count = (c: string) => pieces.reduce((n, r) => n + r.text.split(c).length - 1, 0);
  const stars = count("*");
  const underscores = count("_");
  const plain = escapeRunText(pieces.map((r) => r.text).join(""), stars >= 2, underscores >= 2);
  if (!styled) return plain;
  // Literal stars and underscores are escaped as the plain text escapes them, or, when they would then
  // pair with a marker, all of them.
  const escapeAsPlain = (text: string) => escapeRunText(text, stars >= 2, underscores >= 2);
  const escapeAll = (text: string) => escapeRunText(text, stars > 0, underscores > 0);
  for (const order of [["underline", "bold", "italic"], ["underline", "italic", "bold"]] as const) {
    for (const esc of [escapeAsPlain, escapeAll]) {
      const markup = nestedMarkup(pieces, order, esc);
      if (sameRuns(mergedRuns(parseEmphasis(markup)), pieces)) return markup;
    }
  }
  return plain;
}
