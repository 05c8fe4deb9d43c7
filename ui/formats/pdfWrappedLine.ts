// Whether a printed line of our own page goes on with the paragraph of the line above it: the page sets
// every line of a paragraph in the paragraph's direction, so a line that tells no direction of its own
// (a number and a full stop left alone by the wrap) reads as the line it goes on from.
import { columnCount } from "../layout/columns";
import { ELEMENT_COLUMNS, PAGE_GEOMETRY } from "../layout/geometry";

/** A printed line where it stands: its first cell's x, its baseline, its text in typed order. */
export interface PlacedLine {
  x: number;
  y: number;
  text: string;
}

interface Column {
  x: number;
  width: number;
}

const columnsOf = (group: object): Column[] =>
  Object.values(group).flatMap((value: unknown) => {
    if (typeof value !== "object" || value === null) return [];
    if ("x" in value && "width" in value) return [value as Column];
    return columnsOf(value);
  });

const COLUMNS = columnsOf(ELEMENT_COLUMNS);
const SAME_X = 0.5;

/**
 * The width of the column of the page that starts at x, null where none does (a centred line). Action
 * and the left one of side-by-side speeches start at the margin alike: a row of side-by-side speeches is
 * in the narrower, any other in the wider, so that a row wrapped in the one is never taken for a row
 * typed on its own line in the other.
 */
function widthAt(x: number, sideBySide: boolean): number | null {
  let width: number | null = null;
  for (const column of COLUMNS) {
    if (Math.abs(column.x - x) > SAME_X) continue;
    width = width === null ? column.width : sideBySide ? Math.min(width, column.width) : Math.max(width, column.width);
  }
  return width;
}

/** Whether `below` stands on the row right under `above`, from the same column. */
export function directlyBelow(above: Omit<PlacedLine, "text">, below: Omit<PlacedLine, "text">): boolean {
  return Math.round((above.y - below.y) / PAGE_GEOMETRY.lineHeight) === 1 && Math.abs(above.x - below.x) <= SAME_X;
}

/**
 * Whether `below` is the rest of the paragraph of `above` that the page's wrap moved to the next row:
 * directly below it, from the same column, and the first word of it too wide to have stood on the row
 * above after a blank (or, after a hyphen the wrap broke at, without one). A line of its own typed under
 * another (a speech's next line) would have fitted, or it starts a new paragraph the page sets apart.
 * `sideBySide`: the rows are of one of side-by-side speeches.
 */
export function wrapsFrom(above: PlacedLine, below: PlacedLine, sideBySide = false): boolean {
  if (!directlyBelow(above, below)) return false;
  const width = widthAt(below.x, sideBySide);
  if (width === null) return false;
  const rest = below.text.trimStart();
  const firstWord = rest.slice(0, rest.search(/ |$/));
  const used = columnCount(above.text.trimEnd());
  const joined = above.text.endsWith("-") ? used + columnCount(firstWord) : used + 1 + columnCount(firstWord);
  return joined > width;
}
