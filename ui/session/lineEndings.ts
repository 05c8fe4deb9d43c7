/**
 * The editor splits lines at "\r\n" and hands its text back with "\n" only, so a script whose
 * breaks are all "\r\n" would silently change its line endings on the first save after an edit.
 * The session remembers the style a script came with and writes it back in that style.
 */
export type LineEnding = "crlf" | "lf";

/**
 * "crlf" only when the text has line breaks and every one of them is "\r\n"; anything else (no
 * break, "\n" only, a lone "\r", a mix) is "lf" and is written the way the editor gives it.
 */
export function detectLineEnding(text: string): LineEnding {
  // A "\n" without a "\r" before it, or a "\r" without a "\n" after it, makes it "lf".
  return text.includes("\r\n") && !/(?:^|[^\r])\n|\r(?!\n)/.test(text) ? "crlf" : "lf";
}

/** The text as it goes to disk: for "crlf" every "\n" becomes "\r\n" (one already there stays one); "lf" keeps it as is. */
export function withLineEnding(text: string, style: LineEnding): string {
  return style === "crlf" ? text.replace(/\r?\n/g, "\r\n") : text;
}

/** The text in the editor's own form: a "crlf" script's breaks become "\n"; "lf" keeps it as is. */
export function withoutLineEnding(text: string, style: LineEnding): string {
  return style === "crlf" ? text.replace(/\r\n/g, "\n") : text;
}
