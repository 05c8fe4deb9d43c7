// One reading of emphasis and of the title page in every output: the PDF (read back with poppler), the
// read view and the Final Draft file print the same characters, and the file's runs carry the styles.
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fountainToFinalDraft } from "../formats/finalDraftWriter";
import { parseScreenplay } from "./model";
import { ReadView } from "./ReadView";
import { printed, wordsOf } from "./testing/printed";

afterEach(cleanup);

/** The Final Draft paragraphs of one part of the file, each as its runs written "STYLE:text". */
function fdxParagraphs(xml: string, part: "Content" | "TitlePage"): string[][] {
  const body = part === "Content" ? xml.split("<TitlePage>")[0] : (xml.split("<TitlePage>")[1] ?? "");
  const unescape = (t: string) => t.replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"').replace(/&amp;/g, "&");
  return [...body.matchAll(/<Paragraph[^>]*>(.*?)<\/Paragraph>/gs)].map((p) =>
    [...p[1].matchAll(/<Text(?: Style="([^"]*)")?>(.*?)<\/Text>/gs)].map((t) => `${t[1] ?? ""}:${unescape(t[2])}`),
  );
}

/** The text of the read view's sheets, the title page's apart from the body's. */
function readViewText(text: string): { title: string; body: string } {
  const { container } = render(<ReadView tokens={parseScreenplay(text).tokens} active theme="paper" highlightParts={[]} />);
  const sheetText = (sheet: Element) => [...sheet.querySelectorAll(".writer-read__run")].map((run) => run.textContent).join("\n");
  const sheets = [...container.querySelectorAll(".writer-read__sheet")];
  const title = sheets.filter((s) => s.getAttribute("aria-label") === "Title page");
  const body = sheets.filter((s) => s.getAttribute("aria-label") !== "Title page");
  return { title: title.map(sheetText).join("\n"), body: body.map(sheetText).join("\n") };
}

const runText = (run: string) => run.slice(run.indexOf(":") + 1);

describe("emphasis reads alike in print, read view and Final Draft", { timeout: 60_000 }, () => {
  it.each<[string, string, string[][]]>([
    // name, script, the Final Draft paragraphs as runs (their text is what prints)
    ["an address with underscores inside words", "Email john_doe_smith@mail.com today.", [[":Email john_doe_smith@mail.com today."]]],
    ["stars between blanks", "2 * 3 * 4 = 24", [[":2 * 3 * 4 = 24"]]],
    ["a line of stars", "She waits.\n\n* * *\n\nHe runs.", [[":She waits."], [":* * *"], [":He runs."]]],
    [
      "real emphasis of every kind",
      "She is *very* **sure** and ***loud***, _marked_ too.",
      [[":She is ", "Italic:very", ": ", "Bold:sure", ": and ", "Bold+Italic:loud", ":, ", "Underline:marked", ": too."]],
    ],
    ["nested emphasis", "**He *never* stops.**", [["Bold:He ", "Bold+Italic:never", "Bold: stops."]]],
    ["escaped markers", "A \\*star\\* and \\_line\\_ typed.", [[":A *star* and _line_ typed."]]],
    ["a pair across the lines of one paragraph", "*She never looks back,\nnot once.*", [["Italic:She never looks back,\nnot once."]]],
    ["markers inside words", "snake_case_name and a*b*c.", [[":snake_case_name and a", "Italic:b", ":c."]]],
    ["a marker that never closes", "*Open but never closed. A lone _ too.", [[":*Open but never closed. A lone _ too."]]],
    [
      "underscores and emphasis in a speech",
      "MARY\nMail bob_the_builder@site.org _now_.\n**No**, 5 * 3.",
      [[":MARY"], [":Mail bob_the_builder@site.org ", "Underline:now", ":.\n", "Bold:No", ":, 5 * 3."]],
    ],
  ])("%s", async (_name, text, paragraphs) => {
    const fdx = fdxParagraphs(fountainToFinalDraft(text).xml, "Content");
    expect(fdx).toEqual(paragraphs);
    const words = paragraphs.flatMap((runs) => wordsOf(runs.map(runText).join("")));
    expect((await printed(text)).words).toEqual(words);
    expect(wordsOf(readViewText(text).body)).toEqual(words);
  });
});

describe("every title-page value prints", { timeout: 60_000 }, () => {
  const VALUES: Array<[string, string]> = [
    ["Title", "THE LONG NIGHT"],
    ["Credit", "written by"],
    ["Author", "Sam Writer"],
    ["Source", "a story by Jo Teller"],
    ["Draftdate", "1 May 2026"],
    ["Revisions", "Blue pages"],
    ["Notes", "Second pass"],
    ["Contact", "sam@example.com"],
    ["Copyright", "(c) 2026"],
  ];

  it.each<[string, string, string[]]>([
    // name, script, the values that print on the title page
    ["a draft date written as one word alone", "Draftdate: 1 May\n\nHe runs.", ["1 May"]],
    ["revisions alone", "Revisions: Blue pages\n\nHe runs.", ["Blue pages"]],
    ["a draft date and revision as spelled elsewhere", "Draft date: 2 May\nRevision: Pink\nDate: 3 May\n\nHe runs.", ["2 May", "3 May", "Pink"]],
    ["every key at once", `${VALUES.map(([key, value]) => `${key}: ${value}`).join("\n")}\n\nHe runs.`, VALUES.map(([, v]) => v)],
    ["values on the lines below their keys", "Revisions:\nBlue pages\nNotes:\nCall _Ann_\n\nHe runs.", ["Blue pages", "Call Ann"]],
  ])("%s", async (_name, text, values) => {
    const p = await printed(text);
    const read = readViewText(text);
    const fdxTitle = fdxParagraphs(fountainToFinalDraft(text).xml, "TitlePage").map((runs) => runs.map(runText).join(""));
    for (const value of values) {
      expect(p.pages[0]).toContain(value);
      expect(read.title).toContain(value);
      expect(fdxTitle).toContain(value);
    }
    // The body is untouched: only the action prints there, once.
    expect(p.pages.slice(1).flatMap(wordsOf)).toEqual(["He", "runs."]);
    expect(wordsOf(read.body)).toEqual(["He", "runs."]);
    expect(fdxParagraphs(fountainToFinalDraft(text).xml, "Content")).toEqual([[":He runs."]]);
  });
});
