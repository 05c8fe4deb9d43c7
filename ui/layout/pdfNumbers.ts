import { exportMemory } from "./exportMemory";

/** Numbers and text strings as PDF content writes them. */

/** A number as PDF content writes it: no exponent, at most three decimals, no trailing zeros. */
export function num(value: number): string {
  if (Math.abs(value) < 1e15) {
    const rounded = Math.round(value * 1000) / 1000;
    return String(rounded === 0 ? 0 : rounded);
  }
  const fixed = value.toFixed(3);
  return fixed.includes(".") ? fixed.replace(/\.?0+$/, "") : fixed;
}

// The moves between runs of a page are a few hundred distinct numbers written over and over: each is
// written once, by its count of thousandths of a point (a long script's worth at most).
const MOST_WRITTEN_THOUSANDTHS = 1 << 14;

// The decimals of each count of thousandths below a thousand, as `num` writes them (".5", ".125"):
// a whole count is written from whole numbers, not through a fraction's shortest decimal form, which
// costs several times as much (a script in another alphabet meets tens of thousands of such moves).
const DECIMALS: readonly string[] = Array.from({ length: 1000 }, (_, n) => (n === 0 ? "" : String(n / 1000).slice(1)));

/** A whole count of thousandths as PDF content writes the number. */
export function thousandths(count: number): string {
  const written = exportMemory.writtenThousandths;
  let text = written.get(count);
  if (text === undefined) {
    if (written.size >= MOST_WRITTEN_THOUSANDTHS) written.clear();
    const size = Math.abs(count);
    const whole = Math.floor(size / 1000);
    text = Number.isSafeInteger(count) ? `${count < 0 ? "-" : ""}${whole}${DECIMALS[size - whole * 1000]}` : num(count / 1000);
    written.set(count, text);
  }
  return text;
}

/** A number of three decimals at most (a shift, a rise) as content writes it: each written once, as `thousandths` are. */
export const threeDecimals = (value: number): string => thousandths(Math.round(value * 1000));

/** A character spacing as content writes it: up to six decimals, no trailing zeros. */
export function spacingNum(value: number): string {
  if (value === 0) return "0";
  const fixed = value.toFixed(6);
  return fixed.replace(/\.?0+$/, "");
}

/** A text as a PDF text string: UTF-16 with its byte order mark, in hex. */
export function utf16Hex(text: string): string {
  const unitHex = exportMemory.unitHex;
  let hex = "<FEFF";
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    hex += unitHex[unit] ?? (unitHex[unit] = unit.toString(16).toUpperCase().padStart(4, "0"));
  }
  return `${hex}>`;
}
