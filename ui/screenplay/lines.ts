/** Splits script text into lines at "\n" or "\r\n", as every position on the page counts them. */
export function splitLines(text: string): string[] {
  return text.split(/\r?\n/);
}

export function isBlankLine(line: string | undefined): boolean {
  return line === undefined || line.trim() === "";
}
