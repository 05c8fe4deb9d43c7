// A small XML reader for documents we import: one pass from start to end, reporting elements and text
// as it meets them, so a reader can stop as soon as it has enough and nothing is ever built for the
// whole document. It checks what makes a document well-formed (one root, tags that nest and close,
// quoted attributes named once, known references, allowed characters) and refuses any document type
// declaration: without one no entity can be declared, so nothing expands.
// Every step moves forward through the text, so the work is linear in its length.

import { nextFinder } from "./forwardSearch";

export class XmlSyntaxError extends Error {
  override readonly name = "XmlSyntaxError";
}

/** The attributes of the element that opens, by name, references decoded. */
export interface XmlAttributes {
  get(name: string): string | undefined;
}

/** One list refilled for every element, so a file of a million elements makes no million lists. */
class AttributeList implements XmlAttributes {
  private readonly names: string[] = [];
  private readonly values: string[] = [];
  private count = 0;
  // Names already given, kept only for an element with many attributes: looking each new one up in
  // the list would take time growing with the square of their number.
  private many: Set<string> | null = null;

  clear() {
    this.count = 0;
    this.many = null;
  }

  get(name: string): string | undefined {
    for (let i = 0; i < this.count; i++) if (this.names[i] === name) return this.values[i];
    return undefined;
  }

  add(name: string, value: string) {
    if (this.count >= 16) {
      this.many ??= new Set(this.names.slice(0, this.count));
      if (this.many.has(name)) fail("an attribute named twice");
      this.many.add(name);
    } else if (this.get(name) !== undefined) fail("an attribute named twice");
    this.names[this.count] = name;
    this.values[this.count] = value;
    this.count += 1;
  }
}

export interface XmlHandlers {
  /**
   * An element opens. The attributes are the reader's own list, refilled for the next element: keep
   * the values, not the list.
   */
  start(name: string, attributes: XmlAttributes): void;
  end(name: string): void;
  /** Character data inside the root element (references decoded, CDATA sections as they are). */
  text(text: string): void;
  /** Whether text is wanted now; text that is not is checked but never made (it is most of a file). */
  wantsText?(): boolean;
}

// Characters XML 1.0 does not allow anywhere in a document.
const FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/;
const REFERENCE = /&(?:#x([0-9a-fA-F]{1,8})|#([0-9]{1,10})|(lt|gt|amp|quot|apos));/y;
const NAMED: Record<string, string> = { lt: "<", gt: ">", amp: "&", quot: '"', apos: "'" };

const isXmlChar = (c: number) =>
  c === 0x9 || c === 0xa || c === 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
const isSpace = (c: number) => c === 0x20 || c === 0x09 || c === 0x0a;
const isNameStart = (c: number) => (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a) || c === 0x5f || c === 0x3a || c >= 0xc0;
const isNameChar = (c: number) => isNameStart(c) || (c >= 0x30 && c <= 0x39) || c === 0x2d || c === 0x2e || c === 0xb7;

function fail(what: string): never {
  throw new XmlSyntaxError(what);
}

/** The text from `from` to `to` with its references decoded; an unknown or broken reference is an error. */
function decoded(xml: string, from: number, to: number, nextAmp: (at: number) => number, make: boolean, slice: (from: number, to: number) => string): string {
  let amp = nextAmp(from);
  if (amp < 0 || amp >= to) return make ? slice(from, to) : "";
  let out = "";
  let at = from;
  while (amp >= 0 && amp < to) {
    REFERENCE.lastIndex = amp;
    const m = REFERENCE.exec(xml);
    if (!m || REFERENCE.lastIndex > to) fail("a broken reference");
    const code = m[3] !== undefined ? NAMED[m[3]].charCodeAt(0) : m[1] !== undefined ? parseInt(m[1], 16) : parseInt(m[2], 10);
    if (!isXmlChar(code)) fail("a reference to a character XML does not allow");
    if (make) out += xml.slice(at, amp) + String.fromCodePoint(code);
    at = REFERENCE.lastIndex;
    amp = nextAmp(at);
  }
  return make ? out + xml.slice(at, to) : "";
}

/**
 * The reader makes as few strings as it can: most of a large file is the same few names and values
 * again and again, so the last ones made are kept and given again when the text matches.
 */
function internedSlicer(xml: string): (from: number, to: number) => string {
  const recent: string[] = [];
  let next = 0;
  return (from, to) => {
    const length = to - from;
    if (length > 32) return xml.slice(from, to);
    for (const known of recent) if (known.length === length && xml.startsWith(known, from)) return known;
    const made = xml.slice(from, to);
    recent[next] = made;
    next = (next + 1) % 32;
    return made;
  };
}

/** Reads the whole document, calling the handlers in document order; fails with XmlSyntaxError. */
export function readXml(source: string, handlers: XmlHandlers): void {
  if (FORBIDDEN.test(source)) fail("a character XML does not allow");
  // Line ends read as one line feed, as every XML parser reads them.
  const xml = source.includes("\r") ? source.replace(/\r\n?/g, "\n") : source;
  const nextAmp = nextFinder(xml, "&");
  const nextLessThan = nextFinder(xml, "<");
  const slice = internedSlicer(xml);
  const attributes = new AttributeList();
  const open: string[] = [];
  const nameEnd = (at: number) => {
    if (!isNameStart(xml.charCodeAt(at))) fail("a missing name");
    let end = at + 1;
    while (end < xml.length && isNameChar(xml.charCodeAt(end))) end += 1;
    return end;
  };
  const spaceEnd = (at: number) => {
    let end = at;
    while (end < xml.length && isSpace(xml.charCodeAt(end))) end += 1;
    return end;
  };
  const wanted = () => handlers.wantsText?.() ?? true;
  let rootSeen = false;
  const start = xml.charCodeAt(0) === 0xfeff ? 1 : 0;
  let at = start;
  while (at < xml.length) {
    const lt = nextLessThan(at);
    const textEnd = lt < 0 ? xml.length : lt;
    if (textEnd > at) {
      if (open.length > 0) {
        const make = wanted();
        const text = decoded(xml, at, textEnd, nextAmp, make, slice);
        if (make) handlers.text(text);
      } else if (spaceEnd(at) < textEnd) fail("text outside the root element");
    }
    if (lt < 0) break;
    const second = xml.charCodeAt(lt + 1);
    if (second === 0x3f /* ? */) {
      const end = xml.indexOf("?>", lt + 2);
      if (end < 0) fail("a processing instruction that never ends");
      if (xml.slice(lt + 2, nameEnd(lt + 2)).toLowerCase() === "xml" && lt !== start) fail("an XML declaration after the start");
      at = end + 2;
    } else if (xml.startsWith("<!--", lt)) {
      const end = xml.indexOf("-->", lt + 4);
      if (end < 0) fail("a comment that never ends");
      at = end + 3;
    } else if (xml.startsWith("<![CDATA[", lt)) {
      if (open.length === 0) fail("a CDATA section outside the root element");
      const end = xml.indexOf("]]>", lt + 9);
      if (end < 0) fail("a CDATA section that never ends");
      if (end > lt + 9 && wanted()) handlers.text(xml.slice(lt + 9, end));
      at = end + 3;
    } else if (second === 0x21 /* ! */) {
      // A document type declaration, and with it any entity declaration, is refused.
      fail("a document type or markup declaration");
    } else if (second === 0x2f /* / */) {
      const name = open.pop();
      if (name === undefined || !xml.startsWith(name, lt + 2) || isNameChar(xml.charCodeAt(lt + 2 + name.length))) {
        fail("an end tag that does not match its start tag");
      }
      const gt = spaceEnd(lt + 2 + name.length);
      if (xml.charCodeAt(gt) !== 0x3e) fail("a broken end tag");
      handlers.end(name);
      at = gt + 1;
    } else {
      if (open.length === 0 && rootSeen) fail("a second root element");
      rootSeen = true;
      const nameStop = nameEnd(lt + 1);
      const name = slice(lt + 1, nameStop);
      attributes.clear();
      let p = nameStop;
      for (;;) {
        const afterSpace = spaceEnd(p);
        const c = xml.charCodeAt(afterSpace);
        if (c === 0x3e /* > */) {
          handlers.start(name, attributes);
          open.push(name);
          at = afterSpace + 1;
          break;
        }
        if (c === 0x2f /* / */ && xml.charCodeAt(afterSpace + 1) === 0x3e) {
          handlers.start(name, attributes);
          handlers.end(name);
          at = afterSpace + 2;
          break;
        }
        if (afterSpace === p) fail("attributes without space between them");
        const attributeStop = nameEnd(afterSpace);
        const equals = spaceEnd(attributeStop);
        if (xml.charCodeAt(equals) !== 0x3d /* = */) fail("an attribute without a value");
        const quoteAt = spaceEnd(equals + 1);
        const quote = xml.charCodeAt(quoteAt);
        if (quote !== 0x22 && quote !== 0x27) fail("an attribute value without quotes");
        const valueStart = quoteAt + 1;
        const close = xml.indexOf(quote === 0x22 ? '"' : "'", valueStart);
        if (close < 0) fail("an attribute value that never ends");
        const lessThan = nextLessThan(valueStart);
        if (lessThan >= 0 && lessThan < close) fail("a < inside an attribute value");
        const attribute = slice(afterSpace, attributeStop);
        let value = decoded(xml, valueStart, close, nextAmp, true, slice);
        // Literal tabs and line ends in a value read as blanks; references to them stay what they are.
        if (holdsTabOrLineEnd(xml, valueStart, close)) value = literalSpacesAsBlanks(xml, valueStart, close);
        attributes.add(attribute, value);
        p = close + 1;
      }
    }
  }
  if (!rootSeen) fail("no root element");
  if (open.length > 0) fail("an element that never closes");
}

function holdsTabOrLineEnd(xml: string, from: number, to: number): boolean {
  for (let i = from; i < to; i++) {
    const c = xml.charCodeAt(i);
    if (c === 0x09 || c === 0x0a) return true;
  }
  return false;
}

/** An attribute value holding literal tabs or line ends: those read as blanks, then references are decoded. */
function literalSpacesAsBlanks(xml: string, from: number, to: number): string {
  const raw = xml.slice(from, to).replace(/[\t\n]/g, " ");
  return decoded(raw, 0, raw.length, nextFinder(raw, "&"), true, (a, b) => raw.slice(a, b));
}
