/**
 * A script file holds at most this many bytes: the native core opens no larger file and saves none
 * either. The page checks it too, before sending, so that a text past it is not sent for nothing, and
 * takes in no import and writes no Fountain export that the program could not open again.
 */
export const SCRIPT_SIZE_LIMIT_BYTES = 16 * 1024 * 1024;

/** The writer's sentence for a save refused at the limit (the native core answers the same). */
export function tooLargeToSaveMessage(name: string): string {
  return `\u201c${name}\u201d would be too large to be a script (over 16 MB), so it wasn't saved. Cut some text, then save again.`;
}

const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit < 0xe000;

/** True when the text's UTF-8 form is longer than a script file may be; counted without encoding it. */
export function exceedsScriptSize(text: string): boolean {
  // Every UTF-16 unit takes at least one byte and at most three (a surrogate pair's two take four; a
  // lone surrogate is written as the three bytes of the replacement character).
  if (text.length > SCRIPT_SIZE_LIMIT_BYTES) return true;
  if (text.length * 3 <= SCRIPT_SIZE_LIMIT_BYTES) return false;
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && isLowSurrogate(text.charCodeAt(i + 1))) {
      bytes += 4;
      i++;
    } else bytes += 3;
  }
  return bytes > SCRIPT_SIZE_LIMIT_BYTES;
}
