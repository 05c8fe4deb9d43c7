// Our own PDF read back by the PDF import: the writer's words, the elements and the speakers come back as
// written (a page prints no notes, sections or synopses, so those cannot), and the notice says what
// the import did.
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { readScreenplayFonts } from "../layout/testing/nodeFonts";
import { extractPdfPagesHere } from "./pdfExtract";
import { pdfPagesToFountain } from "./pdfToFountain";

const fonts = readScreenplayFonts();

async function readBack(script: string) {
  const pdf = await buildScreenplayPdf(script, "Read back", fonts);
  const { pages } = await extractPdfPagesHere(pdf.bytes);
  const printedLines = pages.flatMap((page) => page.runs.map((run) => run.text));
  return { printedLines, ...pdfPagesToFountain(pages) };
}

const HEADING = "INT. HALL - DAY\n\n";

interface Row {
  script: string;
  /** A line the page must print, so that the row shows what it is about (a wrap after a hyphen). */
  prints?: string;
  warnings?: string[];
}

describe("our PDF read back", () => {
  it.each<[string, Row]>([
    [
      "a word in action the wrap broke after its hyphen",
      {
        script: `${HEADING}She sits by the fire in the great hall and wears an old-fashioned hat.\n\nJOHN\nHello.\n`,
        prints: "She sits by the fire in the great hall and wears an old-",
      },
    ],
    [
      "a word in a speech the wrap broke after its hyphen",
      {
        script: `${HEADING}JOHN\nIt is a thing that is old-fashioned, a long-cold so-called fire.\n`,
        prints: "It is a thing that is old-",
      },
    ],
    [
      "a word in a parenthetical the wrap broke after its hyphen",
      {
        script: `${HEADING}JOHN\n(quietly, in a so-called whisper)\nHello.\n\nMARA\nHi.\n\nBOB\nFine.\n\nJOHN\nGood.\n`,
        prints: "(quietly, in a so-",
      },
    ],
    [
      "a hyphen after a blank at the end of a line keeps its blank",
      { script: `${HEADING}JOHN\nWell, I waited and waited for you - then you came.\n`, prints: "Well, I waited and waited for you -" },
    ],
    [
      "two hyphens at the end of a line keep their blank",
      { script: `${HEADING}JOHN\nIt is a fire that never warms me -- no -- never.\n`, prints: "It is a fire that never warms me --" },
    ],
    [
      "two hyphens the wrap broke apart",
      { script: `${HEADING}JOHN\nIt is a fire that never warms you -- no.\n`, prints: "It is a fire that never warms you -" },
    ],
    ["a sung line on its own after a speech", { script: `${HEADING}MARA\nWait.\n\n~Row, row, row your boat\n~Gently down the stream\n` }],
    ["sung lines in a speech", { script: `${HEADING}JOHN\n(singing)\n~Merrily, merrily\n~Life is but a dream\n\nMARA\nStop.\n` }],
    [
      "a cue too long for its column wraps onto a second line",
      { script: `${HEADING}THE VERY LONG NAME OF A CHARACTER WHO HAS MANY TITLES AND HONOURS AND MORE\nHello there.\n\nBOB\nHi.\n`, prints: "THE VERY LONG NAME OF A CHARACTER WHO" },
    ],
    [
      "a wrapped cue keeps its extension on its last line",
      { script: `${HEADING}THE VERY LONG NAME OF A CHARACTER WHO HAS MANY TITLES AND HONOURS AND MORE (V.O.)\nHello there.\n\nBOB\nHi.\n`, prints: "(V.O.)" },
    ],
    [
      "a long right-hand cue of side-by-side speeches wraps within its half",
      { script: `${HEADING}BOB\nHi there.\n\nTHE VERY LONG NAME OF A CHARACTER WHO HAS MANY TITLES ^\nHello.\n\nJOHN\nYes.\n`, prints: "OF A CHARACTER WHO" },
    ],
    [
      "a long left-hand cue of side-by-side speeches wraps within its half",
      { script: `${HEADING}THE VERY LONG NAME OF A CHARACTER (O.S.)\n(softly)\nHi there.\n\nBOB ^\nHello.\n\nJOHN\nYes.\n` },
    ],
    [
      "a transition too long for one line wraps into right-aligned lines",
      {
        script: `${HEADING}She waits.\n\n> SMASH CUT TO THE OTHER SIDE OF THE WORLD AND BACK AGAIN TO WHERE WE STARTED:\n\nINT. ROOM - NIGHT\n\nJOHN\nWake up.\n`,
        prints: "WHERE WE STARTED:",
      },
    ],
    [
      "a title page of every centred field, told apart by where they stand",
      { script: `Title: The Long Way\nCredit: a film by\nAuthor: Ann Lee\n\tBo Park\nSource: from a story by Cy Moss\nDraft date: 1 May 2026\nContact: ann@example.com\n\n${HEADING}JOHN\nHello.\n` },
    ],
    ["a title page of a title and an author", { script: `Title: The Long Way\nAuthor: Ann Lee\n\n${HEADING}JOHN\nHello.\n` }],
    ["a short scene with side-by-side speeches", { script: `${HEADING}BOB\nHi.\n\nALICE ^\nHello there, and a long line that keeps going and going for a while.\n\nJOHN\nYes.\n` }],
  ])("%s", async (_name, row) => {
    const back = await readBack(row.script);
    if (row.prints) expect(back.printedLines).toContain(row.prints);
    expect(back.fountain).toBe(row.script);
    expect(back.summary.warnings).toEqual(row.warnings ?? []);
  }, 60_000);
});
