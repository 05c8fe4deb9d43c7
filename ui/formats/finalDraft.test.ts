import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { buildScriptStructure, parseScreenplay } from "../screenplay";
import { emphasisMarkup, parseEmphasis } from "./emphasis";
import { FDX_NO_CONTENT, FDX_PARSE_FAILED, FDX_ROOT_NOT_FINAL_DRAFT, finalDraftToFountain } from "./finalDraftReader";
import { fountainToFinalDraft } from "./finalDraftWriter";
import { finalDraftParagraphs } from "../layout/testing/stageReadings";

const EVERY_KIND = `Title: Pilot
Credit: written by
Author: Sam Writer
Draft date: 1 May 2026

INT. HOUSE - DAY #12#

Some **bold** and *slanted* and _underlined_ action [[a note]] with a lone * star.

BOB (V.O.)
(quietly)
Hello & goodbye, "friend".

MARY
Fine.

JOHN ^
Not fine.

CUT TO:

> THE END <

===

EXT. YARD - NIGHT

Ice cream. INT. is a word here.
`;

function xmllintAccepts(xml: string) {
  const path = join(mkdtempSync(join(tmpdir(), "qf-fdx-")), "script.fdx");
  writeFileSync(path, xml);
  execFileSync("xmllint", ["--noout", path]);
}

const structureOf = (text: string) => buildScriptStructure(parseScreenplay(text).tokens);

describe("Final Draft round trip", () => {
  it("keeps every element kind through the writer and the reader; xmllint accepts the file", () => {
    const { xml, warning } = fountainToFinalDraft(EVERY_KIND);
    expect(warning).toBeNull();
    xmllintAccepts(xml);
    const back = finalDraftToFountain(xml);
    // By design the reader does not read the title page back, and inline notes are not written.
    const before = structureOf(EVERY_KIND);
    const after = structureOf(back);
    const summary = (s: typeof before) =>
      s.blocks
        .filter((b) => b.kind !== "title_field")
        .map((b) =>
          b.kind === "dialogue"
            ? ["speech", b.unit.characterName, b.unit.extension, ...b.unit.parts.map((p) => `${p.type}:${p.text}`)]
            : b.kind === "dual_dialogue"
              ? ["dual", ...b.columns.flat().map((u) => `${u.characterName}:${u.parts.map((p) => p.text).join("|")}`)]
              : [b.token.type, b.token.text ?? "", b.token.scene_number ?? ""],
        );
    const expected = summary(before).map((row) =>
      row[0] === "action" && String(row[1]).includes("[[") ? ["action", String(row[1]).replace("[[a note]]", ""), ""] : row,
    );
    expect(summary(after)).toEqual(expected);
    expect(back).toContain("INT. HOUSE - DAY #12#");
    expect(back).toContain("JOHN ^");
    expect(back).toContain("> THE END <");
    expect(back).toContain("\n===\n");
  });

  it("writes the title page, scene numbers, page breaks, emphasis runs and escapes", () => {
    const { xml } = fountainToFinalDraft(EVERY_KIND);
    expect(xml.startsWith(`<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n<FinalDraft DocumentType="Script" Template="No" Version="5">\n  <Content>\n`)).toBe(true);
    expect(xml.endsWith("</FinalDraft>\n")).toBe(true);
    expect(xml).toContain(`<Paragraph Type="Scene Heading" Number="12"><Text>INT. HOUSE - DAY</Text></Paragraph>`);
    expect(xml).toContain(`<Paragraph Type="Scene Heading" StartsNewPage="Yes"><Text>EXT. YARD - NIGHT</Text></Paragraph>`);
    expect(xml).toContain(`<Text>Hello &amp; goodbye, &quot;friend&quot;.</Text>`);
    expect(xml).toContain(`<Text Style="Bold">bold</Text><Text> and </Text><Text Style="Italic">slanted</Text>`);
    expect(xml).toContain(`<Text Style="Underline">underlined</Text><Text> action  with a lone * star.</Text>`);
    expect(xml).not.toContain("a note");
    expect(xml).toContain(`<Paragraph Type="Character"><Text>BOB (V.O.)</Text></Paragraph>`);
    expect(xml).toContain(`    <Paragraph>\n      <DualDialogue>\n        <Paragraph Type="Character"><Text>MARY</Text></Paragraph>`);
    expect(xml).toContain(`<Paragraph Type="Action" Alignment="Center"><Text>THE END</Text></Paragraph>`);
    expect(xml).toContain(`  <TitlePage>\n    <Content>\n      <Paragraph Type="Action" Alignment="Center"><Text>Pilot</Text></Paragraph>`);
    expect(xml).toContain(`      <Paragraph Type="Action"><Text>1 May 2026</Text></Paragraph>`);
  });

  it("drops characters XML forbids, so the file opens again", () => {
    const { xml } = fountainToFinalDraft("INT. LAB - DAY\n\nA bell\u0007 rings\u0000 \uFFFF twice \uD800.\n");
    xmllintAccepts(xml);
    expect(finalDraftToFountain(xml)).toContain("A bell rings  twice .");
  });

  // The text read back, and the paragraphs it writes again, are those of the script as typed.
  it.each([
    ["a note never closed in a speech", "JOHN\nHello [[never closed\nThere.\n", "\nJOHN\nHello [[never closed\nThere.\n"],
    ["a note never closed in action, a cue below it", "She waits [[ never closed\nBOB\nLa la\n", "\nShe waits [[ never closed\n\nBOB\nLa la\n"],
    ["closing brackets without an opening pair", "She waits ]] here.\n", "\nShe waits ]] here.\n"],
  ])("%s", (_name, script, back) => {
    const { xml } = fountainToFinalDraft(script);
    const read = finalDraftToFountain(xml);
    expect(read).toBe(back);
    expect(finalDraftParagraphs(fountainToFinalDraft(read).xml)).toEqual(finalDraftParagraphs(xml));
  });

  it("writes lyrics as italic dialogue (the reader gives them back as italic dialogue)", () => {
    const { xml } = fountainToFinalDraft("INT. BAR - NIGHT\n\nANNA\n~La la la\n");
    expect(xml).toContain(`<Paragraph Type="Dialogue"><Text Style="Italic">La la la</Text></Paragraph>`);
  });
});

describe("Final Draft paragraphs hold what the page prints", () => {
  // [type, text] of each paragraph; a line break inside a paragraph is "\n".
  it.each([
    ["a forced action that begins with '!' keeps the '!' it prints", "!!She waits.", [["Action", "!She waits."]]],
    ["a cut inside action leaves no empty lines", "She waits.\n/*\nbone\n*/\nHe runs.", [["Action", "She waits.\nHe runs."]]],
    [
      "a cut inside a speech leaves no empty lines",
      "JOHN\nHello.\n/* cut */\nBye.",
      [["Character", "JOHN"], ["Dialogue", "Hello.\nBye."]],
    ],
    [
      "a note alone on a line inside a speech",
      "JOHN\nHello.\n[[check]]\nBye.",
      [["Character", "JOHN"], ["Dialogue", "Hello.\nBye."]],
    ],
    ["a sung line with nothing to sing writes no paragraph", "JOHN\n~\nHello.", [["Character", "JOHN"], ["Action", "Hello."]]],
    ["a tilde inside a sung line prints", "~La ~la\n~Second", [["Action", "La ~la\nSecond"]]],
    ["a forced cue keeps its case", "@McClane\nYippee.", [["Character", "McClane"], ["Dialogue", "Yippee."]]],
    ["a forced transition", "She runs.\n\n>Smash to the sea.", [["Action", "She runs."], ["Transition", "SMASH TO THE SEA."]]],
    ["a line of two spaces inside a speech is the empty line the page holds", "JOHN\nHi.\n  \nStill me.", [["Character", "JOHN"], ["Dialogue", "Hi.\n\nStill me."]]],
  ])("%s", (_name, text, paragraphs) => {
    expect(finalDraftParagraphs(fountainToFinalDraft(text).xml)).toEqual(paragraphs);
  });
});

describe("Final Draft title page", () => {
  // A value over several lines is one text: a pair of markers may open on one line and close on another,
  // and each line is written with the styles it has inside the pair, the markers gone.
  const titleParagraphs = (script: string) => {
    const xml = fountainToFinalDraft(script).xml;
    return xml.slice(xml.indexOf("<TitlePage>")).split("\n").filter((line) => line.includes("<Paragraph"));
  };
  it.each([
    [
      "italic title over two lines",
      "Title:\n    *Big\n    Story*\n\nINT. A - DAY\n",
      [`<Paragraph Type="Action" Alignment="Center"><Text Style="Italic">Big</Text></Paragraph>`,
        `<Paragraph Type="Action" Alignment="Center"><Text Style="Italic">Story</Text></Paragraph>`],
    ],
    [
      "bold contact over three lines, plain text around the pair",
      "Title: Pilot\nContact:\n    Call **Ann\n    Lee\n    Today** now\n\nINT. A - DAY\n",
      [`<Paragraph Type="Action" Alignment="Center"><Text>Pilot</Text></Paragraph>`,
        `<Paragraph Type="Action"><Text>Call </Text><Text Style="Bold">Ann</Text></Paragraph>`,
        `<Paragraph Type="Action"><Text Style="Bold">Lee</Text></Paragraph>`,
        `<Paragraph Type="Action"><Text Style="Bold">Today</Text><Text> now</Text></Paragraph>`],
    ],
  ])("%s", (_name, script, expected) => {
    const paragraphs = titleParagraphs(script).map((line) => line.trim());
    expect(paragraphs).toEqual(expected);
    expect(paragraphs.join("")).not.toMatch(/[*]/);
  });
});

const fdx = (content: string, before = "") =>
  `<?xml version="1.0"?><FinalDraft>${before}<Content>${content}</Content></FinalDraft>`;
const para = (type: string, text: string, attrs = "") => `<Paragraph Type="${type}"${attrs}><Text>${text}</Text></Paragraph>`;

describe("Final Draft reader", () => {
  it.each([
    ["not XML", "<FinalDraft><Content>", FDX_PARSE_FAILED],
    ["another root", "<Script><Content/></Script>", FDX_ROOT_NOT_FINAL_DRAFT],
    ["no Content element", "<FinalDraft><TitlePage/></FinalDraft>", FDX_NO_CONTENT],
  ])("refuses %s", (_, xml, message) => {
    expect(() => finalDraftToFountain(xml)).toThrow(message);
  });

  it("accepts a Content element after a title page", () => {
    const text = finalDraftToFountain(fdx(para("Scene Heading", "INT. A - DAY"), "<TitlePage><Content/></TitlePage>"));
    expect(text).toBe("\nINT. A - DAY\n\n");
  });

  it.each([
    ["a numbered heading", para("Scene Heading", "INT. A - DAY", ` Number="12"`), "\nINT. A - DAY #12#\n\n"],
    ["a heading without INT or EXT is forced", para("Scene Heading", "THE MOON"), "\n.THE MOON\n\n"],
    ["an action in capitals is forced", para("Action", "BOOM."), "\n!BOOM.\n"],
    ["an action that looks like a heading is forced", para("Action", "Int. is short for interior"), "\n!Int. is short for interior\n"],
    ["a transition without TO: is forced", para("Transition", "DISSOLVE"), "\n> DISSOLVE\n\n"],
    ["a transition with TO: stays", para("Transition", "CUT TO:"), "\nCUT TO:\n\n"],
    ["a cue without letters is forced", para("Character", "2"), "\n@2\n"],
    ["an unknown type is action", para("General", "Some words."), "\nSome words.\n"],
    ["centred action", para("Action", "THE END", ` Alignment="Center"`), "\n> THE END <\n"],
    ["a new act", para("New Act", "ACT ONE"), "\n# ACT ONE\n\n"],
    ["literal markup is escaped", para("Action", "a *b* c [[d]] e"), "\na \\*b\\* c [ [d] ] e\n"],
    ["brackets that would pair kept apart, each of them", para("Action", "a [[[b [[c]] d]] e [[ f"), "\na [ [ [b [ [c] ] d]] e [[ f\n"],
    ["brackets across a cue and its speech kept apart", para("Character", "[[BOB") + para("Dialogue", "Hi]]."), "\n[ [BOB\nHi] ].\n"],
    ["brackets in paragraphs an empty line apart stay", para("Action", "a [[ b") + para("Action", "c ]] d"), "\na [[ b\n\nc ]] d\n"],
    ["an empty run in action is a blank line", `<Paragraph Type="Action"><Text>one</Text><Text></Text><Text>two</Text></Paragraph>`, "\none\ntwo\n"],
    ["styles", `<Paragraph Type="Action"><Text Style="Bold+Italic+Underline">all</Text><Text> plain</Text></Paragraph>`, "\n_***all***_ plain\n"],
  ])("%s", (_, paragraph, expected) => {
    expect(finalDraftToFountain(fdx(paragraph))).toBe(expected);
  });

  it("reads dual dialogue as the first cue and the second cue with ^, with a page break on the first", () => {
    const dual = `<Paragraph StartsNewPage="Yes"><DualDialogue>${para("Character", "Mary")}${para("Dialogue", "Hi.")}${para("Character", "JOHN")}${para("Dialogue", "Yo.")}</DualDialogue></Paragraph>`;
    expect(finalDraftToFountain(fdx(para("Scene Heading", "INT. A - DAY") + dual))).toBe(
      "\nINT. A - DAY\n\n\n===\n\nMARY\nHi.\n\nJOHN ^\nYo.\n",
    );
  });

  it("a cue after a heading or transition gets no extra blank line", () => {
    expect(finalDraftToFountain(fdx(para("Transition", "CUT TO:") + para("Character", "BOB") + para("Dialogue", "Hey.")))).toBe(
      "\nCUT TO:\n\nBOB\nHey.\n",
    );
  });
});

describe("parseEmphasis", () => {
  const styled = (text: string) =>
    parseEmphasis(text).map((r) => `${r.bold ? "B" : ""}${r.italic ? "I" : ""}${r.underline ? "U" : ""}:${r.text}`);
  it.each([
    ["**bold** and *italic*", ["B:bold", ": and ", "I:italic"]],
    ["a lone * star", [":a lone * star"]],
    ["***both*** then", ["BI:both", ": then"]],
    ["_under_ and __also__", ["U:under", ": and ", "U:also"]],
    ["\\*escaped\\* and \\_this\\_", [":*escaped* and _this_"]],
    ["**a *b* c**", ["B:a ", "BI:b", "B: c"]],
    ["*open without close", [":*open without close"]],
  ])("%s", (text, runs) => {
    expect(styled(text)).toEqual(runs);
  });
});

describe("emphasisMarkup", () => {
  const run = (text: string, style = "") => ({
    text, bold: style.includes("B"), italic: style.includes("I"), underline: style.includes("U"),
  });
  it.each([
    ["bold inside italic", [run("She needs a special ", "I"), run("special", "BI"), run(" man.", "I")], "*She needs a special **special** man.*"],
    ["runs of one style merged", [run("La la ", "I"), run("la", "I")], "*La la la*"],
    ["both styles opened and closed together", [run("all", "BIU"), run(" plain")], "_***all***_ plain"],
    ["a lone star kept as typed", [run("a "), run("b", "B"), run(" * c")], "a **b** * c"],
    ["literal stars escaped when they would pair", [run("2*3*4 "), run("x", "I")], "2\\*3\\*4 *x*"],
    ["a literal backslash before an underscore", [run("a\\_b")], "a\\\\_b"],
    ["double brackets left as written (the script's writing keeps notes from forming)", [run("a [[b]] c")], "a [[b]] c"],
  ])("%s", (_, runs, markup) => {
    expect(emphasisMarkup(runs)).toBe(markup);
  });

  it("reads back as the same runs, and writing those again changes nothing (seeded texts)", () => {
    let seed = 5;
    const rnd = () => (seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32;
    const pieces = ["*", "_", "\\", "a", " ", "**", "***", "__"];
    for (let k = 0; k < 5000; k++) {
      let text = "";
      for (let i = Math.floor(rnd() * 14); i > 0; i--) text += pieces[Math.floor(rnd() * pieces.length)];
      const markup = emphasisMarkup(parseEmphasis(text));
      expect(parseEmphasis(markup).map((r) => r.text).join("")).toBe(parseEmphasis(text).map((r) => r.text).join(""));
      expect(emphasisMarkup(parseEmphasis(markup))).toBe(markup);
    }
  });

  it("reads a long run of markers in one pass", () => {
    // Looking ahead for a partner again at every marker would take minutes here: 150,000 pairs of
    // single stars, each pairing with the next, leave italic letters between plain blanks.
    const runs = parseEmphasis("*a* ".repeat(150_000));
    expect(runs.length).toBe(300_000);
    expect(runs.map((r) => r.text).join("")).toBe("a ".repeat(150_000));
    expect(runs.filter((r) => r.italic).length).toBe(150_000);
    expect(parseEmphasis(`${"*".repeat(300_001)}a`)).toEqual([{ text: `${"*".repeat(300_001)}a`, bold: false, italic: false, underline: false }]);
  }, 60_000);
});
