// Keeps the page's scripts ASCII. WebKit holds a script's text in one byte per character only when every
// character is Latin-1; a single "’" or "–" anywhere makes it hold and parse the whole start-up chunk as
// two-byte text. esbuild writes its strings and templates as ASCII (`charset: "ascii"` in the Vite
// configuration) but prints regular expression literals as written: this plugin escapes what is left in
// them, after minification, and warns when a start-up chunk still holds a character beyond ASCII.
import { startupChunks } from "./startupChunkGuard.mjs";

const hex = (unit, width) => unit.toString(16).padStart(width, "0");

/**
 * The text of a regular expression literal with every character beyond ASCII written as an escape that
 * matches the same: `\uXXXX` (a pair of them for a character beyond the first plane, or `\u{...}` under
 * the `u` and `v` flags). A character escaped with a backslash ("\’", allowed without those flags) is
 * the character itself, so it becomes its escape.
 */
export function asciiRegexLiteral(literal) {
  const flags = literal.slice(literal.lastIndexOf("/") + 1);
  const codePoints = /[uv]/.test(flags);
  const escape = (char) => {
    const point = char.codePointAt(0);
    if (point <= 0xffff) return `\\u${hex(point, 4)}`;
    if (codePoints) return `\\u{${hex(point, 1)}}`;
    return `\\u${hex(char.charCodeAt(0), 4)}\\u${hex(char.charCodeAt(1), 4)}`;
  };
  let out = "";
  const chars = [...literal];
  for (let i = 0; i < chars.length; i++) {
    const char = chars[i];
    if (char === "\\" && i + 1 < chars.length) {
      const next = chars[i + 1];
      out += next.charCodeAt(0) > 0x7f ? escape(next) : char + next;
      i++;
    } else {
      out += char.charCodeAt(0) > 0x7f ? escape(char) : char;
    }
  }
  return out;
}

/** Every regular expression literal of `ast` (an ESTree program over `code`), in source order. */
function regexLiterals(ast) {
  const found = [];
  const visit = (node) => {
    if (Array.isArray(node)) {
      for (const item of node) visit(item);
      return;
    }
    if (!node || typeof node !== "object") return;
    if (node.type === "Literal" && node.regex) {
      found.push(node);
      return;
    }
    for (const key of Object.keys(node)) {
      if (key !== "loc") visit(node[key]);
    }
  };
  visit(ast);
  return found.sort((a, b) => a.start - b.start);
}

/** `code` with the regular expression literals holding characters beyond ASCII escaped; `parse` gives its ESTree. */
export function asciiRegexLiterals(code, parse) {
  if (!/[^\x00-\x7f]/.test(code)) return code;
  let out = "";
  let at = 0;
  for (const node of regexLiterals(parse(code))) {
    const literal = code.slice(node.start, node.end);
    if (!/[^\x00-\x7f]/.test(literal)) continue;
    out += code.slice(at, node.start) + asciiRegexLiteral(literal);
    at = node.end;
  }
  return at === 0 ? code : out + code.slice(at);
}

/** Where the first character beyond ASCII in `code` is, as "line:column", or null. */
export function firstNonAscii(code) {
  const found = /[^\x00-\x7f]/.exec(code);
  if (!found) return null;
  const before = code.slice(0, found.index).split("\n");
  return `${before.length}:${before.at(-1).length + 1} ("${found[0]}")`;
}

/** The Vite plugin. */
export function asciiChunks() {
  return {
    name: "quillframe-ascii-chunks",
    apply: "build",
    renderChunk: {
      order: "post",
      handler(code) {
        const ascii = asciiRegexLiterals(code, (text) => this.parse(text));
        return ascii === code ? null : { code: ascii, map: null };
      },
    },
    generateBundle(_options, bundle) {
      for (const chunk of startupChunks(bundle)) {
        const at = firstNonAscii(chunk.code);
        if (at) this.warn(`${chunk.fileName} holds a character beyond ASCII at ${at}: WebKit parses the whole chunk as two-byte text`);
      }
    },
  };
}
