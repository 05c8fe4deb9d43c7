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
