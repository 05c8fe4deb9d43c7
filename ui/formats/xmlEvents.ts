// A small XML reader for documents we import: one pass from start to end, reporting elements and text
// as it meets them, so a reader can stop as soon as it has enough and nothing is ever built for the
// whole document. It checks what makes a document well-formed (one root, tags that nest and close,
// quoted attributes named once, known references, allowed characters) and refuses any document type
// declaration: without one no entity can be declared, so nothing expands.
// Every step moves forward through the text, so the work is linear in its length.

export class XmlSyntaxError extends Error {
  override readonly name = "XmlSyntaxError";
}

export interface XmlHandlers {
  /**
   * An element opens; its attributes by name, references decoded. The map is the reader's own and is
   * refilled for the next element: keep the values, not the map.
   */
  start(name: string, attributes: ReadonlyMap<string, string>): void;
  end(name: string): void;
  /** Character data inside the root element (references decoded, CDATA sections as they are). */
  text(text: string): void;
  /** Whether text is wanted now; text that is not is checked but never made (it is most of a file). */
  wantsText?(): boolean;
}

// Characters XML 1.0 does not allow anywhere in a document.
const FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/;
const NAME = /[A-Za-z_:\u00C0-\uFFFF][-A-Za-z0-9_:.\u00B7\u00C0-\uFFFF]*/y;
const SPACE = /[ \t\n]*/y;
const EQUALS = /[ \t\n]*=[ \t\n]*/y;
const REFERENCE = /&(?:#x([0-9a-fA-F]{1,8})|#([0-9]{1,10})|(lt|gt|amp|quot|apos));/y;
const NAMED: Record<string, string> = { lt: "<", gt: ">", amp: "&", quot: '"', apos: "'" };
const ONLY_SPACE = /^[ \t\n]*$/;

const isXmlChar = (c: number) =>
  c === 0x9 || c === 0xa || c === 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);

function fail(what: string): never {
  throw new XmlSyntaxError(what);
}

/**
 * Where `needle` next occurs at or after a position. Positions asked for only grow, so the answer found
 * for one is reused until a later position passes it: each stretch of the text is searched once.
 */
function nextFinder(text: string, needle: string): (at: number) => number {
  let from = Number.POSITIVE_INFINITY;
  let found = -1;
  return (at) => {
    if (at >= from && (found < 0 || at <= found)) return found;
    from = at;
    found = text.indexOf(needle, at);
    return found;
  };
}

/**
 * The text from `from` to `to` with its references decoded (or only checked, when `make` is false); an
 * unknown or broken reference is an error.
 */
function decoded(xml: string, from: number, to: number, nextAmp = nextFinder(xml, "&"), make = true): string {
  let amp = nextAmp(from);
  if (amp < 0 || amp >= to) return make ? xml.slice(from, to) : "";
  let out = "";
  let at = from;
  while (amp >= 0 && amp < to) {
    REFERENCE.lastIndex = amp;
    const m = REFERENCE.exec(xml);
    if (!m || REFERENCE.lastIndex > to) fail("a broken reference");
    const code = m[3] !== undefined ? NAMED[m[3]].codePointAt(0)! : m[1] !== undefined ? parseInt(m[1], 16) : parseInt(m[2], 10);
    if (!isXmlChar(code)) fail("a reference to a character XML does not allow");
    if (make) out += xml.slice(at, amp) + String.fromCodePoint(code);
    at = REFERENCE.lastIndex;
    amp = nextAmp(at);
  }
  return make ? out + xml.slice(at, to) : "";
}

function nameAt(xml: string, at: number): string {
  NAME.lastIndex = at;
  const m = NAME.exec(xml);
  if (!m) fail("a missing name");
  return m[0];
}

function spaceAfter(xml: string, at: number): number {
  SPACE.lastIndex = at;
  SPACE.exec(xml);
  return SPACE.lastIndex;
}

/** Reads the start tag opening at `lt`; answers where it ends and whether it closes itself. */
function startTag(
  xml: string,
  lt: number,
  handlers: XmlHandlers,
  nextLessThan: (at: number) => number,
  attributes: Map<string, string>,
): { next: number; name: string; empty: boolean } {
  const name = nameAt(xml, lt + 1);
  attributes.clear();
  let at = lt + 1 + name.length;
  for (;;) {
    const afterSpace = spaceAfter(xml, at);
    if (xml.startsWith(">", afterSpace)) {
      handlers.start(name, attributes);
      return { next: afterSpace + 1, name, empty: false };
    }
    if (xml.startsWith("/>", afterSpace)) {
      handlers.start(name, attributes);
      return { next: afterSpace + 2, name, empty: true };
    }
    if (afterSpace === at) fail("attributes without space between them");
    const attribute = nameAt(xml, afterSpace);
    EQUALS.lastIndex = afterSpace + attribute.length;
    if (!EQUALS.exec(xml)) fail("an attribute without a value");
    const quote = xml[EQUALS.lastIndex];
    if (quote !== '"' && quote !== "'") fail("an attribute value without quotes");
    const open = EQUALS.lastIndex + 1;
    const close = xml.indexOf(quote, open);
    if (close < 0) fail("an attribute value that never ends");
    const lessThan = nextLessThan(open);
    if (lessThan >= 0 && lessThan < close) fail("a < inside an attribute value");
    if (attributes.has(attribute)) fail("an attribute named twice");
    // Literal tabs and line ends in a value read as blanks; references to them stay what they are.
    const raw = xml.slice(open, close);
    attributes.set(attribute, decoded(/[\t\n]/.test(raw) ? raw.replace(/[\t\n]/g, " ") : raw, 0, raw.length));
    at = close + 1;
  }
}

/** Reads the whole document, calling the handlers in document order; fails with XmlSyntaxError. */
export function readXml(source: string, handlers: XmlHandlers): void {
  if (FORBIDDEN.test(source)) fail("a character XML does not allow");
  // Line ends read as one line feed, as every XML parser reads them.
  const xml = source.includes("\r") ? source.replace(/\r\n?/g, "\n") : source;
  const nextAmp = nextFinder(xml, "&");
  const nextLessThan = nextFinder(xml, "<");
  const attributes = new Map<string, string>();
  const open: string[] = [];
  let rootSeen = false;
  const start = xml.charCodeAt(0) === 0xfeff ? 1 : 0;
  let at = start;
  while (at < xml.length) {
    const lt = nextLessThan(at);
    const textEnd = lt < 0 ? xml.length : lt;
    if (textEnd > at) {
      if (open.length > 0) {
        const wanted = handlers.wantsText?.() ?? true;
        const text = decoded(xml, at, textEnd, nextAmp, wanted);
        if (wanted) handlers.text(text);
      } else if (!ONLY_SPACE.test(xml.slice(at, textEnd))) fail("text outside the root element");
    }
    if (lt < 0) break;
    if (xml.startsWith("<?", lt)) {
      const end = xml.indexOf("?>", lt + 2);
      if (end < 0) fail("a processing instruction that never ends");
      if (nameAt(xml, lt + 2).toLowerCase() === "xml" && lt !== start) fail("an XML declaration after the start");
      at = end + 2;
    } else if (xml.startsWith("<!--", lt)) {
      const end = xml.indexOf("-->", lt + 4);
      if (end < 0) fail("a comment that never ends");
      at = end + 3;
    } else if (xml.startsWith("<![CDATA[", lt)) {
      if (open.length === 0) fail("a CDATA section outside the root element");
      const end = xml.indexOf("]]>", lt + 9);
      if (end < 0) fail("a CDATA section that never ends");
      if (end > lt + 9 && (handlers.wantsText?.() ?? true)) handlers.text(xml.slice(lt + 9, end));
      at = end + 3;
    } else if (xml.startsWith("<!", lt)) {
      // A document type declaration, and with it any entity declaration, is refused.
      fail("a document type or markup declaration");
    } else if (xml.startsWith("</", lt)) {
      const name = nameAt(xml, lt + 2);
      const gt = spaceAfter(xml, lt + 2 + name.length);
      if (xml[gt] !== ">") fail("a broken end tag");
      if (open.pop() !== name) fail("an end tag that does not match its start tag");
      handlers.end(name);
      at = gt + 1;
    } else {
      if (open.length === 0 && rootSeen) fail("a second root element");
      rootSeen = true;
      const tag = startTag(xml, lt, handlers, nextLessThan, attributes);
      if (tag.empty) handlers.end(tag.name);
      else open.push(tag.name);
      at = tag.next;
    }
  }
  if (!rootSeen) fail("no root element");
  if (open.length > 0) fail("an element that never closes");
}
