/** Splits script text into lines at "\n" or "\r\n", as every position on the page counts them. */
export function splitLines(text: string): string[] {
  return text.includes("\r") ? text.split(/\r?\n/) : text.split("\n");
}

export function isBlankLine(line: string | undefined): boolean {
  return line === undefined || line.trim() === "";
}
