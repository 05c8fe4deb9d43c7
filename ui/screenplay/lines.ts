/**
 * Splits script text into lines the way the editor does: at "\r\n", a lone "\r" or "\n". Every stage of
 * the text pipeline reads line breaks this one way, so line numbers agree between them.
 */
export function splitLines(text: string): string[] {
  return text.includes("\r") ? text.split(/\r\n?|\n/) : text.split("\n");
}

export function isBlankLine(line: string | undefined): boolean {
  return line === undefined || line.trim() === "";
}

/** A script's lines read by index: a list of strings, or `TextLines` over the text itself. */
export interface LineList {
  readonly length: number;
  at(index: number): string | undefined;
}

/**
 * The lines of a text as `splitLines` cuts them, each cut out when it is read: only where each line
 * begins is kept, so a script of a million lines is not held a second time as a million strings while
 * the stages of a parse read it.
 */
export class TextLines implements LineList {
  private readonly starts: Int32Array;

  constructor(private readonly text: string) {
    const crs = text.includes("\r");
    let count = 1;
    if (crs) {
      for (let i = 0; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c === 10 || (c === 13 && text.charCodeAt(i + 1) !== 10)) count++;
      }
    } else {
      for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) count++;
    }
    const starts = new Int32Array(count);
    let line = 1;
    if (crs) {
      for (let i = 0; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c === 10 || (c === 13 && text.charCodeAt(i + 1) !== 10)) starts[line++] = i + 1;
      }
    } else {
      for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) starts[line++] = i + 1;
    }
    this.starts = starts;
  }

  get length(): number {
    return this.starts.length;
  }

  at(index: number): string | undefined {
    if (index < 0 || index >= this.starts.length) return undefined;
    const start = this.starts[index];
    if (index + 1 === this.starts.length) return this.text.slice(start);
    // The line ends before its break: "\n", "\r" or "\r\n".
    let end = this.starts[index + 1] - 1;
    if (end > start && this.text.charCodeAt(end) === 10 && this.text.charCodeAt(end - 1) === 13) end--;
    return this.text.slice(start, end);
  }
}
