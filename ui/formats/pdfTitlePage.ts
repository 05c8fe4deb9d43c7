// A title page recognised on the first page of an imported PDF.
import type { PdfLine, PdfPage } from "./pdfImportTypes";
import { isCreditLine, isDateLike, isSceneHeadingStart } from "./screenplayPatterns";

const MOST_TITLE_LINES = 25;
const CENTRE_TOLERANCE = 40;
const LOWER_BLOCK = 0.28;

export interface PdfTitleFields {
  title: string | null;
  credit: string | null;
  author: string | null;
  draftDate: string | null;
  contact: string[];
}

/** The first page's lines when they form a title page: few, centred, and no scene heading among them. */
export function titlePageLines(lines: readonly PdfLine[], first: PdfPage | undefined): PdfLine[] | null {
  if (!first) return null;
  const own = lines.filter((l) => l.page === first.number && !l.isArtifact);
  if (own.length < 1 || own.length > MOST_TITLE_LINES) return null;
  if (own.some((l) => isSceneHeadingStart(l.text))) return null;
  const centred = own.filter((l) => Math.abs((l.x + l.right) / 2 - first.width / 2) <= CENTRE_TOLERANCE).length;
  return centred >= Math.ceil(own.length / 2) ? own : null;
}

export function readTitleFields(lines: readonly PdfLine[], page: PdfPage): PdfTitleFields {
  const fields: PdfTitleFields = { title: null, credit: null, author: null, draftDate: null, contact: [] };
  // Pieces of one baseline that stand far apart are separate fields: the contact's last line at the
  // left foot and the draft date at the right foot often share a baseline.
  const rows = lines.flatMap((l) => (l.segments.length > 1 ? l.segments.map(({ text, x }) => ({ y: l.y, text, x })) : [l]));
  const lower = rows.filter((l) => l.y < page.height * LOWER_BLOCK);
  const upper = rows.filter((l) => l.y >= page.height * LOWER_BLOCK);
  let authorNext = false;
  for (const { text } of upper) {
    if (isCreditLine(text)) {
      fields.credit = text;
      authorNext = true;
    } else if (authorNext) {
      fields.author = text;
      authorNext = false;
    } else if (fields.title === null) {
      fields.title = text.replace(/^["\u201c]+|["\u201d]+$/g, "");
    } else if (fields.draftDate === null && isDateLike(text)) {
      fields.draftDate = text;
    } else if (fields.author === null) {
      fields.author = text.replace(/^by\s+/i, "");
    }
  }
  // Our own title page prints the draft date first at the right of the foot, the contact at its left:
  // the place tells, in any language.
  const atRight = (x: number) => page.own === true && x > page.width / 2;
  let lowerDateTaken = false;
  for (const { text, x } of lower) {
    if (!lowerDateTaken && fields.draftDate === null && (page.own ? atRight(x) : isDateLike(text))) {
      fields.draftDate = text;
      lowerDateTaken = true;
    } else {
      fields.contact.push(text);
    }
  }
  return fields;
}

export function titlePageFountain(fields: PdfTitleFields): string | null {
  const rows: string[] = [];
  if (fields.title) rows.push(`Title: ${fields.title}`);
  if (fields.credit) rows.push(`Credit: ${fields.credit}`);
  if (fields.author) rows.push(`Author: ${fields.author}`);
  if (fields.draftDate) rows.push(`Draft date: ${fields.draftDate}`);
  if (fields.contact.length > 0) rows.push(`Contact: ${fields.contact[0]}`, ...fields.contact.slice(1).map((l) => `\t${l}`));
  return rows.length > 0 ? rows.join("\n") : null;
}
