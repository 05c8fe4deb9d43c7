/**
 * The longest script the printed-page parts serve. Laying out, drawing or proofreading a text grows with
 * every page, and far past one script (the program opens up to 16 MB, some 18,000 printed pages) the read
 * view, the spelling check and the PDF writer would hold the page and its memory for minutes: above this
 * length each says so instead. Writing, saving and the other exports keep working.
 */
export const LONGEST_LAID_OUT_CHARS = 3_000_000;

export function isTooLongToLayOut(text: string): boolean {
  return text.length > LONGEST_LAID_OUT_CHARS;
}

const TOO_LONG = "This script is too long";
const WHY = "(over 3 million characters, far more than one script)";

export const READ_TOO_LONG_MESSAGE = `${TOO_LONG} to show in Read ${WHY}. Split it into parts to read them.`;
export const SPELLING_TOO_LONG_MESSAGE = `${TOO_LONG} to check its spelling ${WHY}. Spelling is checked again once it is shorter.`;
export const PDF_TOO_LONG_MESSAGE = `${TOO_LONG} to export as a PDF ${WHY}. Split it into parts and export them one at a time.`;
