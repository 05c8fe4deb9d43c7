import { cleanText } from "./cleanText";
import { baselineOf, centredX, ELEMENT_COLUMNS, rightAlignedX, textWidth } from "./geometry";
import type { TitlePageFields } from "./model";
import type { LayoutItem, LayoutPage } from "./types";
import { wrapText } from "./wrapText";

const TITLE_PAGE_LINES = 55;
const TITLE_LINE = 16;
const LAST_LINE = TITLE_PAGE_LINES - 1;
/** The least room between the contact and a line beside it: two characters. */
const GAP = 14.4;

/**
 * The title page: title, credit, authors and source centred; contact at the foot left; draft date,
 * revision, notes and copyright at the foot right, beside it. Unknown keys are not printed.
 */
export function layoutTitlePage(fields: TitlePageFields): LayoutPage {
  const items: LayoutItem[] = [];
  const put = (text: string, index: number, x: number) => {
    if (text !== "" && index >= 0 && index < TITLE_PAGE_LINES) {
      items.push({ text, x, y: baselineOf(index), style: "regular", kind: "title" });
    }
  };
  const wrapped = (value: string | null, width: number) => (value === null ? [] : wrapText(cleanText(value), width));

  let line = TITLE_LINE;
  const centred = (lines: string[]) => {
    for (const text of lines) put(text, line++, centredX(text));
  };
  const title = wrapped(fields.title, 60);
  centred(title.length > 0 ? title : [""]);
  if (fields.credit !== null) {
    line += 2;
    centred(wrapped(fields.credit, 60));
  }
  const authors = fields.authors.map((a) => cleanText(a).trim().replace(/\s+/g, " "));
  if (authors.length > 0) {
    line += 1;
    centred(authors);
  }
  if (fields.source !== null) {
    line += 2;
    centred(wrapped(fields.source, 60));
  }

  const contact = wrapped(fields.contact, 35);
  const contactTop = LAST_LINE - contact.length + 1;
  contact.forEach((text, i) => put(text, contactTop + i, ELEMENT_COLUMNS.action.x));
  const dates = [fields.draftDate, fields.revision, fields.notes, fields.copyright].flatMap((v) => wrapped(v, 35));
  // Both blocks are up to 35 characters wide: when a line of one would run into the line beside it, the
  // right block stands above the contact instead, one empty line between them.
  const datesTop = LAST_LINE - dates.length + 1;
  const collides = dates.some((text, i) => {
    const beside = contact[datesTop + i - contactTop];
    return beside !== undefined && ELEMENT_COLUMNS.action.x + textWidth(beside) + GAP > rightAlignedX(text);
  });
  const top = collides ? contactTop - 1 - dates.length : datesTop;
  dates.forEach((text, i) => put(text, top + i, rightAlignedX(text)));

  return { kind: "title", number: null, items };
}
