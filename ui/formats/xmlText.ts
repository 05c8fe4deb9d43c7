// Text that goes into an XML document we write.

// Characters XML 1.0 does not allow in a document: C0 controls other than tab, line feed and carriage
// return, lone surrogates, and U+FFFE / U+FFFF.
const XML_FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** Drops the characters an XML parser would refuse, so the written file always opens again. */
export function dropXmlForbidden(text: string): string {
  return text.replace(XML_FORBIDDEN, "");
}

/** Escapes text for element content and double-quoted attribute values (the apostrophe stays). */
export function escapeXml(text: string): string {
  return dropXmlForbidden(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}
