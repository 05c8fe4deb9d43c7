// The characters each code of a face stands for, read from the face's character map for readers
// (ToUnicode): its code space, its single codes ("bfchar") and its ranges ("bfrange"). Only what text
// extraction needs is read; anything else in the map is passed over.
import { hexStringAt, isDelimiter, isWhite } from "./pdfSyntax";

/** A face's character map: how many bytes a code has, and the characters each code stands for. */
export interface CodeTexts {
  bytesPerCode: 1 | 2;
  texts: Map<number, string>;
}

/** The most codes read of one map (a face has at most 65,536 glyphs); codes past them stay unknown. */
export const MOST_CODES = 65_536;
/** The most UTF-16 units one code may stand for (a ligature of a few letters has a handful). */
const MOST_UNITS_PER_CODE = 64;


type Operand = number[] | number[][];

const codeOf = (bytes: readonly number[]) => bytes.reduce((code, b) => code * 256 + b, 0);

function unitsOf(bytes: readonly number[]): number[] | null {
  if (bytes.length % 2 !== 0 || bytes.length / 2 > MOST_UNITS_PER_CODE) return null;
  const units: number[] = [];
  for (let i = 0; i < bytes.length; i += 2) units.push((bytes[i]! << 8) | bytes[i + 1]!);
  return units;
}

/** The codes of a character map; null where it gives no code space of one or two bytes. */
export function codeTextsOfMap(map: Uint8Array): CodeTexts | null {
  const texts = new Map<number, string>();
  let bytesPerCode: 1 | 2 | null = null;
  let section: "codespace" | "bfchar" | "bfrange" | null = null;
  let operands: Operand[] = [];
  let array: number[][] | null = null;
  const n = map.length;
  // Codes given, counted whether new or given again, so that a map of ranges over and over ends soon.
  let room = MOST_CODES;
  const add = (code: number, units: number[] | null) => {
    room--;
    if (units !== null) texts.set(code, String.fromCharCode(...units));
  };
  const take = (operand: Operand) => {
    operands.push(operand);
    if (section === "codespace" && operands.length === 2) {
      const low = operands[0] as number[];
      if (bytesPerCode === null && (low.length === 1 || low.length === 2)) bytesPerCode = low.length;
      operands = [];
    } else if (section === "bfchar" && operands.length === 2) {
      const [source, target] = operands as [number[], number[]];
      if (room > 0 && !Array.isArray(target[0])) add(codeOf(source), unitsOf(target));
      operands = [];
    } else if (section === "bfrange" && operands.length === 3) {
      const [low, high, target] = operands as [number[], number[], Operand];
      const first = codeOf(low);
      const last = Math.min(codeOf(high), first + room - 1);
      for (let code = first; code <= last; code++) {
        if (target.length > 0 && Array.isArray(target[0])) {
          const each = target as number[][];
          if (code - first >= each.length) break;
          add(code, unitsOf(each[code - first]!));
        } else {
          // The target's last unit counts up along the range.
          const units = unitsOf(target as number[]);
          if (units === null || units.length === 0) break;
          units[units.length - 1] = (units[units.length - 1]! + code - first) & 0xffff;
          add(code, units);
        }
      }
      operands = [];
    }
  };
  let i = 0;
  while (i < n) {
    const c = map[i]!;
    if (isWhite(c)) {
      i++;
    } else if (c === 0x25) {
      while (i < n && map[i] !== 0x0a && map[i] !== 0x0d) i++;
    } else if (c === 0x3c && map[i + 1] === 0x3c) {
      i += 2;
    } else if (c === 0x3e) {
      i++;
    } else if (c === 0x3c) {
      const { bytes: read, next } = hexStringAt(map, i, true);
      const bytes = read!;
      i = next;
      if (array !== null) array.push(bytes);
      else if (section !== null) take(bytes);
    } else if (c === 0x5b) {
      array = [];
      i++;
    } else if (c === 0x5d) {
      if (array !== null && section !== null) take(array);
      array = null;
      i++;
    } else if (c === 0x28) {
      // A literal string (the map's name or registry): skipped, parentheses balanced.
      let depth = 0;
      do {
        if (map[i] === 0x5c) i++;
        else if (map[i] === 0x28) depth++;
        else if (map[i] === 0x29) depth--;
        i++;
      } while (i < n && depth > 0);
    } else {
      const start = i;
      while (i < n && !isWhite(map[i]!) && !isDelimiter(map[i]!)) i++;
      if (i === start) i++;
      const word = String.fromCharCode(...map.subarray(start, Math.min(i, start + 32)));
      if (word === "begincodespacerange") section = "codespace";
      else if (word === "beginbfchar") section = "bfchar";
      else if (word === "beginbfrange") section = "bfrange";
      else if (word.startsWith("end")) section = null;
      if (word.startsWith("begin") || word.startsWith("end")) operands = [];
    }
  }
  return bytesPerCode === null ? null : { bytesPerCode, texts };
}
