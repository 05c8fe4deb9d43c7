import { scriptTitle } from "../screenplay/scriptTitle";
import type { SavedCopy } from "./syncTypes";

const two = (n: number) => String(n).padStart(2, "0");

/** "<title> (<label> YYYY-MM-DD hh.mm).fountain" in local time. */
export function copyFileName(fileName: string, label: string, date: Date): string {
  const stamp = `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}.${two(date.getMinutes())}`;
  return `${scriptTitle(fileName)} (${label} ${stamp}).fountain`;
}

/** Where a copy went, as the messages name it. */
export function copyPlace(copy: SavedCopy): string {
  return copy.beside ? `\u201c${copy.name}\u201d, beside this script` : `\u201c${copy.name}\u201d (${copy.path})`;
}

const RESERVED = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])$/i;
const encoder = new TextEncoder();

/** The file name suggested when a draft is saved to a new file. */
export function draftFileName(title: string): string {
  let name = title.replace(/[\u0000-\u001f<>:"/\\|?*]/g, " ");
  name = name.replace(/\s+/gu, " ").replace(/^[.\s]+/u, "");
  let kept = "";
  let bytes = 0;
  let count = 0;
  for (const char of name) {
    if (count === 100) break;
    const size = encoder.encode(char).length;
    if (bytes + size > 180) break;
    kept += char;
    bytes += size;
    count += 1;
  }
  name = kept.replace(/[.\s]+$/u, "").replace(/\.(fountain|spmd|txt)$/i, "").replace(/[.\s]+$/u, "");
  if (name === "") return "Untitled.fountain";
  const dot = name.indexOf(".");
  const base = (dot < 0 ? name : name.slice(0, dot)).replace(/\s+$/u, "");
  const rest = dot < 0 ? "" : name.slice(dot);
  return RESERVED.test(base) ? `${base} script${rest}.fountain` : `${name}.fountain`;
}

/** The title on the script's title page, or the fallback when it has none. */
export function titleFromTitlePage(text: string, fallback: string): string {
  // Only the title page is read: lines up to the first blank one, never the whole script.
  const lines: string[] = [];
  for (let start = 0; start <= text.length; ) {
    const end = text.indexOf("\n", start);
    let line = text.slice(start, end < 0 ? text.length : end);
    if (line.endsWith("\r")) line = line.slice(0, -1);
    if (line.trim() === "") break;
    lines.push(line);
    if (end < 0) break;
    start = end + 1;
  }
  for (let i = 0; i < lines.length; i += 1) {
    const match = /^title:/i.exec(lines[i]);
    if (!match) continue;
    const pieces = [lines[i].slice(match[0].length)];
    for (let j = i + 1; j < lines.length && /^\s/.test(lines[j]); j += 1) pieces.push(lines[j]);
    const title = pieces
      .map((piece) => piece.replace(/[*_]/g, "").trim())
      .filter((piece) => piece !== "")
      .join(" ");
    if (title !== "") return title;
  }
  return fallback;
}
