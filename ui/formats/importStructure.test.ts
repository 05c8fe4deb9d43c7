// Small documents whose structure the import once lost or invented, each made at test time by the tool
// that writes such files (our own PDF and Final Draft writers, python-docx, LibreOffice), and checked in
// the imported structure: headings, cues, dialogue lines, dual pairs and title fields.
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { readScreenplayFonts } from "../layout/testing/nodeFonts";
import { docxToFountain } from "./docxToFountain";
import { finalDraftToFountain } from "./finalDraftReader";
import { fountainToFinalDraft } from "./finalDraftWriter";
import { extractPdfPagesHere } from "./pdfExtract";
import { pdfPagesToFountain } from "./pdfToFountain";
import {
  libreOfficeConvert, makeDocx, screenplayFodt, type DocxParagraphSpec, type OdtParagraphSpec,
} from "./testing/formatFixtures";
import { importedStructure, type ImportedStructure } from "./testing/importedStructure";
import { COLUMNS, flowingPage } from "./testing/syntheticPages";

async function throughOurPdf(fountain: string) {
  const pdf = await buildScreenplayPdf(fountain, "Test", readScreenplayFonts());
  const { pages } = await extractPdfPagesHere(pdf.bytes);
  return pdfPagesToFountain(pages);
}

const said = (text: string) => `said: ${text}`;

describe("our own PDF read back", () => {
  it.each<[string, string, Partial<ImportedStructure>]>([
    [
      "a short scene with as many parentheticals as cues",
      "INT. KITCHEN - DAY\n\nBob sits.\n\nBOB\n(quietly)\nHello there.\n\nANN\n(smiling)\nHi yourself.\n",
      {
        headings: ["INT. KITCHEN - DAY"],
        actions: ["Bob sits."],
        speeches: [
          { cue: "BOB", parts: ["(quietly)", said("Hello there.")] },
          { cue: "ANN", parts: ["(smiling)", said("Hi yourself.")] },
        ],
      },
    ],
    [
      "a side-by-side pair, then a single speech",
      "INT. ROOF - NIGHT\n\nWind.\n\nSTEEL\n(shouting)\nGo left, and keep your head down below the wall.\n\nBRICK ^\nGo right.\n\nThey stare.\n\nBOB\nWell.\n",
      {
        headings: ["INT. ROOF - NIGHT"],
        actions: ["Wind.", "They stare."],
        speeches: [
          { cue: "STEEL", dual: "left", parts: ["(shouting)", said("Go left, and keep your head down below the wall.")] },
          { cue: "BRICK", dual: "right", parts: [said("Go right.")] },
          { cue: "BOB", parts: [said("Well.")] },
        ],
      },
    ],
    [
      "a scene heading wrapped onto a second line",
      "INT. VW GTI, NORTHBOUND ON THE GOLDEN GATE BRIDGE, MINUTES LATER\n\nTraffic.\n\nBOB\nHi.\n",
      {
        headings: ["INT. VW GTI, NORTHBOUND ON THE GOLDEN GATE BRIDGE, MINUTES LATER"],
        actions: ["Traffic."],
        speeches: [{ cue: "BOB", parts: [said("Hi.")] }],
      },
    ],
    [
      "a title page whose draft date shares a baseline with the last contact line",
      "Title: Brick & Steel\nAuthor: Stu Maschwitz\nDraft date: 1/27/2012\nContact:\n\tSam Writer\n\tSolvang, CA 93463\n\nEXT. BRICK'S PATIO - DAY\n\nBRICK\nHi.\n",
      {
        title: { title: "Brick & Steel", author: "Stu Maschwitz", draftDate: "1/27/2012", contact: "Sam Writer\nSolvang, CA 93463" },
        headings: ["EXT. BRICK'S PATIO - DAY"],
        speeches: [{ cue: "BRICK", parts: [said("Hi.")] }],
      },
    ],
  ])("%s", async (_, fountain, expected) => {
    const { fountain: back, summary } = await throughOurPdf(fountain);
    expect(importedStructure(back)).toMatchObject(expected);
    expect(summary.warnings).toEqual([]);
  });

  it("warns about two cues on one baseline that it cannot take apart as a pair", () => {
    // Another program's pair: the first cue 3.5 points right of the dialogue column, no speech directly below.
    const { fountain, summary } = pdfPagesToFountain([
      flowingPage(1, [
        [COLUMNS.left, "INT. A - DAY"], null, [COLUMNS.character, "BOB"], [COLUMNS.dialogue, "Hi."], null,
      ]),
    ].map((page) => ({
      ...page,
      runs: [
        ...page.runs,
        { x: COLUMNS.dialogue + 3.5, y: 640, width: 36, text: "STEEL", fontName: "f1" },
        { x: 403.2, y: 640, width: 36, text: "BRICK", fontName: "f1" },
      ],
    })));
    expect(fountain).toContain("STEEL");
    expect(summary.warnings).toEqual(["1 line with speeches side by side could not be read as dual dialogue; check it by hand."]);
  });
});

describe("our own Final Draft export read back", () => {
  it.each<[string, string, Partial<ImportedStructure>, RegExp[]]>([
    [
      "a centred paragraph over two lines",
      "INT. A - DAY\n\n> BRICK BRADDOCK <\n> & DICK STEEL IN <\n\nBOB\nHi.\n",
      { centred: ["BRICK BRADDOCK\n& DICK STEEL IN"], actions: [], speeches: [{ cue: "BOB", parts: [said("Hi.")] }] },
      [/\n> BRICK BRADDOCK <\n> & DICK STEEL IN <\n/],
    ],
    [
      "bold inside italic, and italic inside lyrics",
      "INT. A - DAY\n\nBOB\n*She needs a special **special** man.*\n\nANN\n~La la *la*\n",
      { speeches: [{ cue: "BOB", parts: [said("*She needs a special **special** man.*")] }, { cue: "ANN", parts: [said("*La la la*")] }] },
      [/\n\*She needs a special \*\*special\*\* man\.\*\n/],
    ],
    [
      "notes at a paragraph's edge and a paragraph of notes only",
      "INT. A - DAY\n\n[[note]] Hi.\n\nWalks. [[a]]\n[[b]]\n\nBOB\n[[aside]] Hello.\n",
      { actions: ["Hi.", "Walks."], speeches: [{ cue: "BOB", parts: [said("Hello.")] }] },
      [/\nHi\.\n/],
    ],
    [
      "page breaks in a row and at the end",
      "INT. A - DAY\n\nOne.\n\n===\n\n===\n\nTwo.\n\n===\n",
      { actions: ["One.", "Two."], pageBreaks: 3 },
      [],
    ],
    [
      "an empty line inside a speech and empty parentheses",
      "INT. A - DAY\n\nBOB\n( )\nHi.\n  \nThere.\n\nANN\nNo.\n",
      { speeches: [{ cue: "BOB", parts: ["( )", said("Hi. There.")] }, { cue: "ANN", parts: [said("No.")] }] },
      [/\nHi\.\n {2}\nThere\.\n/],
    ],
  ])("%s", (_, fountain, expected, texts) => {
    const once = finalDraftToFountain(fountainToFinalDraft(fountain).xml);
    expect(importedStructure(once)).toMatchObject(expected);
    for (const text of texts) expect(once).toMatch(text);
    // Our own export reads back as it was written: a second trip changes nothing.
    expect(finalDraftToFountain(fountainToFinalDraft(once).xml)).toBe(once);
  });

  it.each([
    ["an empty dialogue paragraph inside a speech", `<Paragraph Type="Dialogue"><Text>Hi.</Text></Paragraph><Paragraph Type="Dialogue"><Text></Text></Paragraph><Paragraph Type="Dialogue"><Text>There.</Text></Paragraph>`, [said("Hi. There.")]],
    ["an empty dialogue paragraph at a speech's end", `<Paragraph Type="Dialogue"><Text>Hi.</Text></Paragraph><Paragraph Type="Dialogue"><Text></Text></Paragraph>`, [said("Hi.")]],
    ["a parenthetical without its parentheses", `<Paragraph Type="Parenthetical"><Text>quietly</Text></Paragraph><Paragraph Type="Dialogue"><Text>Hi.</Text></Paragraph>`, ["(quietly)", said("Hi.")]],
    ["empty parentheses", `<Paragraph Type="Parenthetical"><Text>()</Text></Paragraph><Paragraph Type="Dialogue"><Text>Hi.</Text></Paragraph>`, ["( )", said("Hi.")]],
  ])("another program's file: %s", (_, speech, parts) => {
    const xml = `<?xml version="1.0"?><FinalDraft><Content><Paragraph Type="Character"><Text>BOB</Text></Paragraph>${speech}<Paragraph Type="Action"><Text>He goes.</Text></Paragraph></Content></FinalDraft>`;
    expect(importedStructure(finalDraftToFountain(xml))).toMatchObject({ speeches: [{ cue: "BOB", parts }], actions: ["He goes."] });
  });
});

// Word layouts: dialogue with a 1.5" right indent whose lines reach the margin, and paragraphs set apart
// by space before instead of blank paragraphs.
const SPEECHES = [
  ["BOB", "I never asked you to come back here, not once."],
  ["ANN", "You left the door open and the rain came in."],
  ["BOB", "Nobody listens when the engine runs so loud."],
  ["ANN", "Then turn it off and tell me what you saw."],
  ["BOB", "I saw the river take the car, nothing else."],
] as const;

const RIGHT_MARGIN_STRUCTURE: Partial<ImportedStructure> = {
  headings: ["INT. GARAGE - NIGHT"],
  actions: ["The engine runs."],
  speeches: SPEECHES.map(([cue, line]) => ({ cue, parts: [said(line)] })),
};

const SPACED_STRUCTURE: Partial<ImportedStructure> = {
  headings: ["EXT. RIVER - DAY", "INT. BACK IN THE APARTMENT - NIGHT"],
  actions: ["A RIVER.", "Water runs under the bridge.", "THE BEAST.", "It rises from the water.", "BACK IN THE APARTMENT", "Quiet."],
  speeches: [
    { cue: "BOB", parts: [said("Look at it.")] },
    { cue: "ANN", parts: ["(whispering)", said("Run.")] },
  ],
};

const spacedScript: [text: string, kind: "action" | "cue" | "speech" | "heading"][] = [
  ["EXT. RIVER - DAY", "heading"],
  ["A RIVER.", "action"],
  ["Water runs under the bridge.", "action"],
  ["BOB", "cue"],
  ["Look at it.", "speech"],
  ["THE BEAST.", "action"],
  ["It rises from the water.", "action"],
  ["ANN", "cue"],
  ["(whispering)", "speech"],
  ["Run.", "speech"],
  ["INT. BACK IN THE APARTMENT - NIGHT", "heading"],
  ["BACK IN THE APARTMENT", "action"],
  ["Quiet.", "action"],
];

describe("Word files laid out the way writers lay them out", () => {
  it.each<[string, () => Uint8Array | Promise<Uint8Array>, Partial<ImportedStructure>]>([
    [
      "python-docx: one-line speeches reaching a 1.5\" right indent",
      () =>
        makeDocx([
          { text: "INT. GARAGE - NIGHT" }, { text: "" }, { text: "The engine runs." },
          ...SPEECHES.flatMap(([cue, line]): DocxParagraphSpec[] => [
            { text: "" }, { text: cue, indent_pt: 158.4 }, { text: line, indent_pt: 72, right_indent_pt: 108 },
          ]),
        ]),
      RIGHT_MARGIN_STRUCTURE,
    ],
    [
      "python-docx: paragraphs set apart by space before",
      () => makeDocx(spacedScript.map(([text, kind]) => ({ text, space_before_pt: kind === "speech" ? 0 : 12 }))),
      SPACED_STRUCTURE,
    ],
    [
      "LibreOffice: indented speeches and space before, no blank paragraphs",
      () => libreOfficeConvert("script.fodt", screenplayFodt([...odtRightMargin(), ...odtSpaced()]), "docx"),
      { speeches: [...RIGHT_MARGIN_STRUCTURE.speeches!, ...SPACED_STRUCTURE.speeches!] },
    ],
  ])("%s", async (_, make, expected) => {
    const { fountain, mode, summary } = docxToFountain(await make());
    expect(mode).toBe("layout");
    expect(importedStructure(fountain)).toMatchObject(expected);
    expect(summary?.warnings).toEqual([]);
  }, 120_000);

  it("LibreOffice's PDF of the same layout reads back with the same speeches", async () => {
    const pdf = await libreOfficeConvert("script.fodt", screenplayFodt([...odtRightMargin(), ...odtSpaced()]), "pdf");
    const { pages } = await extractPdfPagesHere(pdf);
    const { fountain } = pdfPagesToFountain(pages);
    expect(importedStructure(fountain).speeches).toEqual([...RIGHT_MARGIN_STRUCTURE.speeches!, ...SPACED_STRUCTURE.speeches!]);
  }, 120_000);
});

function odtRightMargin(): OdtParagraphSpec[] {
  return [
    { text: "INT. GARAGE - NIGHT" },
    { text: "The engine runs.", spaceBefore: 12 },
    ...SPEECHES.flatMap(([cue, line]): OdtParagraphSpec[] => [
      { text: cue, left: 2.2, spaceBefore: 12 },
      { text: line, left: 1, right: 1.5 },
    ]),
  ];
}

function odtSpaced(): OdtParagraphSpec[] {
  return spacedScript.map(([text, kind]) => ({
    text,
    spaceBefore: kind === "speech" ? 0 : 12,
    left: kind === "cue" ? 2.2 : kind === "speech" ? (text.startsWith("(") ? 1.6 : 1) : 0,
    right: kind === "speech" ? 1.5 : 0,
  }));
}
