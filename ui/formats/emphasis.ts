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

function runLength(text: string, at: number): number {
  let end = at;
  while (end < text.length && text[end] === text[at]) end += 1;
  return end - at;
}

/** The marker that starts at `at` (an "*" or "_"), by the length of the run of that character. */
function markerAt(text: string, at: number): MarkerAt {
  const run = runLength(text, at);
  if (text[at] === "_") return run === 1 ? { marker: "underline", length: 1 } : { marker: null, length: run };
  if (run >= 3) return { marker: "boldItalic", length: 3 };
  return { marker: run === 2 ? "bold" : "italic", length: run };
}

function occursLater(text: string, from: number, wanted: Marker): boolean {
  let i = from;
  while (i < text.length) {
    const c = text[i];
    if (c === "\\" && (text[i + 1] === "*" || text[i + 1] === "_")) {
      i += 2;
    } else if (c === "*" || c === "_") {
      const found = markerAt(text, i);
      if (found.marker === wanted) return true;
      i += found.length;
    } else {
      i += 1;
    }
  }
  return false;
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
    const { marker, length } = markerAt(text, i);
    const isOn =
      marker === "bold" ? bold : marker === "italic" ? italic : marker === "underline" ? underline : bold && italic;
    if (marker === null || !(isOn || occursLater(text, i + length, marker))) {
      const whole = runLength(text, i);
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
