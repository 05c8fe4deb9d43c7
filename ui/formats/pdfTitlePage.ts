// A title page recognised on the first page of an imported PDF.
import { PAGE_GEOMETRY } from "../layout/geometry";
import type { PdfLine, PdfPage } from "./pdfImportTypes";
import { joinWrappedLines } from "./pdfLineJoin";
import { isCreditLine, isDateLike, isSceneHeadingStart } from "./screenplayPatterns";

const MOST_TITLE_LINES = 25;
const CENTRE_TOLERANCE = 40;
const LOWER_BLOCK = 0.28;

export interface PdfTitleFields {
  title: string | null;
  credit: string | null;
  author: string | null;
  /** Further authors, a line each. */
  moreAuthors: string[];
  source: string | null;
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
  const fields: PdfTitleFields = { title: null, credit: null, author: null, moreAuthors: [], source: null, draftDate: null, contact: [] };
  // Pieces of one baseline that stand far apart are separate fields: the contact's last line at the
  // left foot and the draft date at the right foot often share a baseline.
  const rows = lines.flatMap((l) => (l.segments.length > 1 ? l.segments.map(({ text, x }) => ({ y: l.y, text, x })) : [l]));
  const lower = rows.filter((l) => l.y < page.height * LOWER_BLOCK);
  const upper = rows.filter((l) => l.y >= page.height * LOWER_BLOCK);
  const own = page.own === true ? ownCentredFields(upper) : null;
  if (own !== null) Object.assign(fields, own);
  let authorNext = false;
  for (const { text } of own === null ? upper : []) {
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

/** Blank rows above each block of centred rows our own title page prints, by the field it begins. */
const BLANKS_ABOVE = { credit: 2, authors: 1, source: 2 } as const;

/**
 * The centred fields of our own title page, told by where they stand rather than by what they say (a
 * credit reads "written by" in one language only): the page prints the title, then the credit two
 * empty rows below it, the authors (a row each) one empty row below that, and the source two empty rows
 * below them, each field that is there. Null when the rows are not in such blocks.
 */
function ownCentredFields(rows: readonly { y: number; text: string }[]): Partial<PdfTitleFields> | null {
  const blocks: { blanksAbove: number; rows: string[] }[] = [];
  rows.forEach((row, i) => {
    const blanks = i === 0 ? 0 : Math.round((rows[i - 1]!.y - row.y) / PAGE_GEOMETRY.lineHeight) - 1;
    if (i > 0 && blanks === 0) blocks.at(-1)!.rows.push(row.text);
    else blocks.push({ blanksAbove: blanks, rows: [row.text] });
  });
  const [title, ...rest] = blocks;
  if (title === undefined) return null;
  const joined = (block: { rows: string[] }) => block.rows.reduce((text, row) => joinWrappedLines(text, row), "");
  const fields: Partial<PdfTitleFields> = { title: joined(title) };
  let at = 0;
  if (rest[at]?.blanksAbove === BLANKS_ABOVE.credit) fields.credit = joined(rest[at++]!);
  if (rest[at]?.blanksAbove === BLANKS_ABOVE.authors) {
    const [author, ...more] = rest[at++]!.rows;
    fields.author = author!;
    fields.moreAuthors = more;
  }
  if (rest[at]?.blanksAbove === BLANKS_ABOVE.source) fields.source = joined(rest[at++]!);
  return at === rest.length ? fields : null;
}

export function titlePageFountain(fields: PdfTitleFields): string | null {
  const rows: string[] = [];
  if (fields.title) rows.push(`Title: ${fields.title}`);
  if (fields.credit) rows.push(`Credit: ${fields.credit}`);
  if (fields.author) rows.push(`Author: ${fields.author}`, ...fields.moreAuthors.map((l) => `\t${l}`));
  if (fields.source) rows.push(`Source: ${fields.source}`);
  if (fields.draftDate) rows.push(`Draft date: ${fields.draftDate}`);
  if (fields.contact.length > 0) rows.push(`Contact: ${fields.contact[0]}`, ...fields.contact.slice(1).map((l) => `\t${l}`));
  return rows.length > 0 ? rows.join("\n") : null;
}
