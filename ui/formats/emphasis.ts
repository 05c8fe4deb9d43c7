// Fountain emphasis (*italic*, **bold**, ***both***, _underline_) read into styled runs.

export interface EmphasisRun {
  text: string;
  bold: boolean;
  italic: boolean;
  underline: boolean;
}

type Marker = "italic" | "bold" | "boldItalic" | "underline";

interface MarkerAt {
  marker: Marker | null;
  /** Characters the marker takes, or the whole run of the character when it is no marker. */
  length: number;
}

const MARKER_BITS: Record<Marker, number> = { italic: 1, bold: 2, boldItalic: 4, underline: 8 };

/**
 * The reading of a text's markers, made once: the length of the run of equal characters at each
 * position, and which markers the look-ahead from each position would meet. Both are filled from the
 * end, so a text full of markers without partners is still read in linear time.
 */
class MarkerTable {
  private readonly runs: Uint32Array;
  private readonly later: Uint8Array;

  constructor(private readonly text: string) {
    const n = text.length;
    this.runs = new Uint32Array(n + 1);
    for (let i = n - 1; i >= 0; i--) this.runs[i] = i + 1 < n && text[i + 1] === text[i] ? this.runs[i + 1] + 1 : 1;
    // later[i]: the markers met when the look-ahead starts at i (it steps over escapes and whole markers).
    this.later = new Uint8Array(n + 2);
    for (let i = n - 1; i >= 0; i--) {
      const c = text[i];
      if (c === "\\" && (text[i + 1] === "*" || text[i + 1] === "_")) this.later[i] = this.later[i + 2];
      else if (c === "*" || c === "_") {
        const found = this.markerAt(i);
        this.later[i] = (found.marker ? MARKER_BITS[found.marker] : 0) | this.later[Math.min(n, i + found.length)];
      } else this.later[i] = this.later[i + 1];
    }
  }

  runLength(at: number): number {
    return this.runs[at];
  }

  /** The marker that starts at `at` (an "*" or "_"), by the length of the run of that character. */
  markerAt(at: number): MarkerAt {
    const run = this.runs[at];
    if (this.text[at] === "_") return run === 1 ? { marker: "underline", length: 1 } : { marker: null, length: run };
    if (run >= 3) return { marker: "boldItalic", length: 3 };
    return { marker: run === 2 ? "bold" : "italic", length: run };
  }

  occursLater(from: number, wanted: Marker): boolean {
    return from < this.text.length && (this.later[from] & MARKER_BITS[wanted]) !== 0;
  }
}

/** Splits text into runs of one style each; markers without a partner stay as text. */
export function parseEmphasis(text: string): EmphasisRun[] {
  const runs: EmphasisRun[] = [];
  let bold = false;
  let italic = false;
  let underline = false;
  let current = "";
  const close = () => {
    if (current !== "") runs.push({ text: current, bold, italic, underline });
    current = "";
  };
  const table = new MarkerTable(text);
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === "\\" && (text[i + 1] === "*" || text[i + 1] === "_")) {
      current += text[i + 1];
      i += 2;
      continue;
    }
    if (c !== "*" && c !== "_") {
      current += c;
      i += 1;
      continue;
    }
    const { marker, length } = table.markerAt(i);
    const isOn =
      marker === "bold" ? bold : marker === "italic" ? italic : marker === "underline" ? underline : bold && italic;
    if (marker === null || !(isOn || table.occursLater(i + length, marker))) {
      const whole = table.runLength(i);
      current += text.slice(i, i + whole);
      i += whole;
      continue;
    }
    close();
    if (marker === "bold") bold = !bold;
    else if (marker === "italic") italic = !italic;
    else if (marker === "underline") underline = !underline;
    else {
      const both: boolean = bold && italic;
      bold = !both;
      italic = !both;
    }
    i += length;
  }
  close();
  return runs;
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

/** Markers opened when they are needed and closed innermost first, each style once per stretch. */
function nestedMarkup(runs: readonly StyledText[], order: readonly Style[], escape: (text: string) => string): string {
  const open: Style[] = [];
  let out = "";
  for (const run of runs) {
    const wanted = (style: Style) => run[style];
    const firstUnwanted = open.findIndex((style) => !wanted(style));
    if (firstUnwanted >= 0) {
      while (open.length > firstUnwanted) out += MARKERS[open.pop()!];
    }
    for (const style of order) {
      if (wanted(style) && !open.includes(style)) {
        out += MARKERS[style];
        open.push(style);
      }
    }
    out += escape(run.text);
  }
  while (open.length > 0) out += MARKERS[open.pop()!];
  return out;
}

const sameRuns = (a: readonly StyledText[], b: readonly StyledText[]) =>
  a.length === b.length &&
  a.every((r, i) => r.text === b[i].text && r.bold === b[i].bold && r.italic === b[i].italic && r.underline === b[i].underline);

/**
 * Styled pieces of text written as Fountain emphasis that `parseEmphasis` reads back as the same pieces,
 * so a script read from another format and written again keeps its emphasis unchanged. A sequence the
 * markers cannot express (a bold stretch ending where an italic one begins) keeps its text unstyled.
 */
export function emphasisMarkup(runs: readonly StyledText[]): string {
  // Double brackets would open a note: they are kept apart before anything else.
  const pieces = mergedRuns(runs.map((r) => ({ ...r, text: r.text.replace(/\[\[/g, "[ [").replace(/\]\]/g, "] ]") })));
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
