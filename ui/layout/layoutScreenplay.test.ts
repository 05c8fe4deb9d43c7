import { describe, expect, it } from "vitest";
import { textWidth } from "./geometry";
import { layoutScreenplay } from "./layoutScreenplay";
import type { LayoutPage } from "./types";
import {
  action, actionLines, dual, element, heading, pageBreak, speech, speechLines, structure, unit, withTitlePage,
} from "./testing/structureBuilders";

/** Body runs of a page as "line:text" (line index from the top), page numbers left out. */
function rows(page: LayoutPage): string[] {
  return page.items.filter((i) => i.kind !== "page_number").map((i) => `${(708 - i.y) / 12}:${i.text}`);
}

describe("page numbers and pages", () => {
  it.each([
    ["an empty structure", structure(), 0, 0],
    ["title-page fields only", withTitlePage({ title: "T" }, structure()), 1, 0],
    ["one line of action", structure(action("Hi.")), 1, 1],
    ["two page breaks in a row start one page", structure(action("a"), pageBreak(), pageBreak(), action("b")), 2, 2],
    ["a page break at the end adds no page", structure(action("a"), pageBreak()), 1, 1],
    ["a page break at the top adds no page", structure(pageBreak(), action("a")), 1, 1],
  ])("%s", (_name, s, pages, pageCount) => {
    const layout = layoutScreenplay(s);
    expect(layout.pages).toHaveLength(pages);
    expect(layout.pageCount).toBe(pageCount);
  });

  it("numbers pages from page 2, right-aligned at 540 on baseline 744", () => {
    const layout = layoutScreenplay(structure(actionLines(60)));
    expect(layout.pages[0].items.filter((i) => i.kind === "page_number")).toEqual([]);
    expect(layout.pages[1].items[0]).toEqual({ text: "2.", x: 540 - 14.4, y: 744, style: "regular", kind: "page_number" });
    expect(rows(layout.pages[1])[0]).toBe("0:a56");
  });

  it("puts the title page on its own page, title centred on line 16, and body page 1 unnumbered", () => {
    const s = withTitlePage(
      { title: "BIG *FISH*", credit: "written by", authors: ["Ann Lee"], draftDate: "May 1", contact: "ann@x.org\n555" },
      structure(heading("INT. A - DAY", 5), action("Go.", 7)),
    );
    const layout = layoutScreenplay(s);
    expect(layout.pages.map((p) => [p.kind, p.number])).toEqual([["title", null], ["body", 1]]);
    const title = layout.pages[0];
    expect(rows(title)).toEqual(["16:BIG FISH", "19:written by", "21:Ann Lee", "53:ann@x.org", "53:555".replace("53", "54"), "54:May 1"]);
    expect(title.items[0].x).toBeCloseTo(108 + (432 - 8 * 7.2) / 2);
    expect(title.items.every((i) => i.line === undefined && i.parts === undefined)).toBe(true);
    expect(title.items.find((i) => i.text === "May 1")!.x).toBeCloseTo(540 - 5 * 7.2);
    expect(layout.pageCount).toBe(1);
    expect(layoutScreenplay(s, { includeTitlePage: false }).pages.map((p) => p.kind)).toEqual(["body"]);
  });
});

describe("the foot of the title page", () => {
  it.each<[string, Record<string, string>, string[]]>([
    [
      "contact at the left, draft date, revision, notes and copyright at the right, last lines on line 54",
      { contact: "ann@x.org", draftDate: "May 1", revision: "Blue pages", notes: "Second pass", copyright: "(c) 2026" },
      ["54:ann@x.org", "51:May 1", "52:Blue pages", "53:Second pass", "54:(c) 2026"],
    ],
    [
      "lines that would run into each other: the right block stands above the contact",
      { contact: "Lighthouse Films, 12 Harbour Road", notes: "Second pass after the table read" },
      ["54:Lighthouse Films, 12 Harbour Road", "52:Second pass after the table read"],
    ],
    [
      "a short line beside a long one stays on its line",
      { contact: "Lighthouse Films, 12 Harbour Road", draftDate: "May 1" },
      ["54:Lighthouse Films, 12 Harbour Road", "54:May 1"],
    ],
  ])("%s", (_name, fields, expected) => {
    const title = layoutScreenplay(withTitlePage(fields, structure(action("Go.")))).pages[0];
    expect(rows(title)).toEqual(expected);
    for (const item of title.items.filter((i) => i.text !== fields.contact)) expect(item.x + item.text.length * 7.2).toBeCloseTo(540);
  });
});

describe("scene headings", () => {
  it("moves a heading to the next page when the action after it would not fit", () => {
    // 51 lines, 2 blank lines: the heading would sit on line 53 with its action on 55 (the next page).
    const layout = layoutScreenplay(structure(actionLines(51), heading("INT. A - DAY"), action("Go.")));
    expect(rows(layout.pages[1])).toEqual(["0:INT. A - DAY", "2:Go."]);
    expect(layout.scenePages.get(1)).toBe(2);
  });

  it("keeps a heading on the page when its action still fits below it", () => {
    const layout = layoutScreenplay(structure(actionLines(50), heading("INT. A - DAY"), action("Go.")));
    expect(rows(layout.pages[0]).slice(-2)).toEqual(["52:INT. A - DAY", "54:Go."]);
  });

  it("needs only the cue and 3 lines of a long speech below a heading", () => {
    // Heading on 46, blank, cue on 48, lines 49..54: the 6-line speech then splits with (MORE).
    const layout = layoutScreenplay(structure(actionLines(44), heading("INT. A - DAY"), speechLines("BOB", 8)));
    expect(rows(layout.pages[0]).slice(2 + 44 - 2, 2 + 44 + 2)).toEqual(["46:INT. A - DAY", "48:BOB", "49:d1", "50:d2"]);
    expect(layout.scenePages.get(1)).toBe(1);
    const tall = layoutScreenplay(structure(actionLines(48), heading("INT. A - DAY"), speechLines("BOB", 8)));
    expect(rows(tall.pages[1])[0]).toBe("0:INT. A - DAY");
  });

  it("upper-cases and wraps headings at 60 and shows scene numbers only when asked", () => {
    const s = structure(heading("int. house - day", 0, { scene_number: "12" }));
    expect(layoutScreenplay(s).pages[0].items.map((i) => [i.text, i.x, i.kind])).toEqual([["INT. HOUSE - DAY", 108, "body"]]);
    expect(layoutScreenplay(s, { sceneNumbers: true }).pages[0].items.map((i) => [i.text, i.x, i.y, i.kind])).toEqual([
      ["INT. HOUSE - DAY", 108, 708, "body"],
      ["12", 72, 708, "scene_number"],
      ["12", 550.8, 708, "scene_number"],
    ]);
  });
});

describe("speeches across a page", () => {
  it("splits a 6-line speech after 2 lines with (MORE) and continues with the cue (CONT'D)", () => {
    const layout = layoutScreenplay(structure(actionLines(50, 0), speechLines("BOB", 6, 60)));
    const first = layout.pages[0].items.slice(-4);
    expect(first.map((i) => [(708 - i.y) / 12, i.text, i.x, i.kind])).toEqual([
      [51, "BOB", 266.4, "body"],
      [52, "d1", 180, "body"],
      [53, "d2", 180, "body"],
      [54, "(MORE)", 223.2, "more"],
    ]);
    expect(first[3].line).toBe(63); // the source line of the first line not yet printed
    expect(rows(layout.pages[1])).toEqual(["0:BOB (CONT'D)", "1:d3", "2:d4", "3:d5", "4:d6"]);
    expect(layout.pages[1].items.find((i) => i.text === "BOB (CONT'D)")!.line).toBe(63);
  });

  it.each([
    ["a 3-line speech that does not fit moves whole", 51, speechLines("BOB", 3), ["0:BOB", "1:d1", "2:d2", "3:d3"]],
    ["a cue already ending in (CONT'D) keeps one", 50, speechLines("BOB (CONT'D)", 6), ["0:BOB (CONT'D)", "1:d3", "2:d4", "3:d5", "4:d6"]],
  ])("%s", (_name, filler, block, secondPage) => {
    const layout = layoutScreenplay(structure(actionLines(filler), block));
    expect(rows(layout.pages[1])).toEqual(secondPage);
  });

  it("splits a speech longer than the page with 1 speech line each side when it starts at the top", () => {
    const parens = Array.from({ length: 60 }, (_, i) => ["parenthetical", `(p${i})`] as ["parenthetical", string]);
    const block = speech("BOB", [["dialogue", "one"], ...parens, ["dialogue", "two"]]);
    const layout = layoutScreenplay(structure(block));
    // The split ends on a speech line: only "one" fits before it.
    expect(rows(layout.pages[0])).toEqual(["0:BOB", "1:one", "2:(MORE)"]);
    expect(rows(layout.pages[1])[0]).toBe("0:BOB (CONT'D)");
    expect(rows(layout.pages.at(-1)!).at(-1)).toMatch(/:two$/);
  });

  it("lets a speech with one speech line that is longer than the page flow on unsplit", () => {
    const parens = Array.from({ length: 60 }, (_, i) => ["parenthetical", `(p${i})`] as ["parenthetical", string]);
    const layout = layoutScreenplay(structure(speech("BOB", [["dialogue", "one"], ...parens])));
    expect(layout.pages).toHaveLength(2);
    expect(layout.pages.flatMap((p) => p.items).some((i) => i.kind === "more")).toBe(false);
    expect(rows(layout.pages[1])[0]).toBe("0:(p53)");
  });

  it("wraps parentheticals at 20 and dialogue at 35 and carries the speaker's part id", () => {
    const layout = layoutScreenplay(
      structure(speech("MARY (V.O.)", [["parenthetical", "(quietly, to nobody at all)"], ["dialogue", "x ".repeat(20)]], 3)),
    );
    const items = layout.pages[0].items;
    expect(items.map((i) => [i.text, i.x])).toEqual([
      ["MARY (V.O.)", 266.4],
      ["(quietly, to nobody", 223.2],
      ["at all)", 223.2],
      ["x x x x x x x x x x x x x x x x x x", 180],
      ["x x", 180],
    ]);
    expect(items.every((i) => i.parts?.join() === "MARY")).toBe(true);
    expect(items[0].line).toBe(3);
  });
});

describe("dual dialogue", () => {
  it("keeps the two speeches side by side and takes the taller column's lines", () => {
    const left = unit("BOB", [["dialogue", "l1\nl2"]], 0);
    const right = unit("ALICE", [["dialogue", "r1\nr2\nr3\nr4"]], 4);
    const layout = layoutScreenplay(structure(dual([left], [right]), action("After.")));
    const items = layout.pages[0].items;
    expect(items.map((i) => [(708 - i.y) / 12, i.text, i.x])).toEqual([
      [0, "BOB", 180],
      [0, "ALICE", 403.2],
      [1, "l1", 108],
      [1, "r1", 331.2],
      [2, "l2", 108],
      [2, "r2", 331.2],
      [3, "r3", 331.2],
      [4, "r4", 331.2],
      [6, "After.", 108],
    ]);
  });

  it("moves a dual block that does not fit to the next page whole, without (MORE)", () => {
    const left = unit("BOB", [["dialogue", "l1\nl2"]]);
    const right = unit("ALICE", [["dialogue", "r1\nr2\nr3\nr4"]]);
    const layout = layoutScreenplay(structure(actionLines(51), dual([left], [right])));
    expect(rows(layout.pages[1]).slice(0, 2)).toEqual(["0:BOB", "0:ALICE"]);
  });
});

describe("text of elements", () => {
  it.each([
    ["a 130-character word", "x".repeat(130), ["x".repeat(60), "x".repeat(60), "x".repeat(10)]],
    ["paired emphasis goes, a lone underscore stays", "A *bold* my_file _under_ 2 * 3", ["A bold my_file under 2 * 3"]],
    ["an escaped asterisk stays", "\\*not emphasis\\*", ["*not emphasis*"]],
    ["a note is dropped, the blanks around it kept as typed", "Go [[remember\nthis]] now.", ["Go  now."]],
    ["an unmatched note opener stays", "Go [[ now.", ["Go [[ now."]],
  ])("%s", (_name, text, lines) => {
    const layout = layoutScreenplay(structure(action(text, 0)));
    expect(layout.pages[0].items.map((i) => i.text)).toEqual(lines);
  });

  it("keeps source lines after a note that spans lines", () => {
    const layout = layoutScreenplay(structure(action("one [[a\nb]]\ntwo", 10)));
    expect(layout.pages[0].items.map((i) => [i.text, i.line])).toEqual([["one", 10], ["two", 12]]);
  });

  it.each([
    ["transition", element("transition", "> cut to:", 0), "CUT TO:", 540 - 7 * 7.2, "regular", ["@directions"]],
    ["centred text", element("centered", "THE END", 0), "THE END", 108 + (432 - 7 * 7.2) / 2, "regular", undefined],
    ["lyrics", element("lyrics", "La la", 0), "La la", 180, "italic", undefined],
    ["an unknown kind as action", element("mystery", "Text", 0), "Text", 108, "regular", undefined],
  ])("lays out %s", (_name, block, text, x, style, parts) => {
    const [item] = layoutScreenplay(structure(block)).pages[0].items;
    expect([item.text, item.x, item.style, item.parts]).toEqual([text, x, style, parts]);
  });

  it("drops notes, sections and synopses, and spaces blocks 1 line apart, 2 before a heading", () => {
    const s = structure(
      element("section", "# ACT"), action("a", 0), element("note", "n"), action("b", 2),
      heading("INT. X - DAY", 4), element("synopsis", "s"), action("c", 6),
    );
    expect(rows(layoutScreenplay(s).pages[0])).toEqual(["0:a", "2:b", "5:INT. X - DAY", "7:c"]);
  });
});

const LONG_CUE = "THE VERY LONG NAME OF A CHARACTER WHO HAS MANY TITLES AND HONOURS AND MORE";

// Every element wraps inside its own column: nothing starts left of the margin or ends past the right edge.
describe("every element inside its column", () => {
  it.each<[string, ReturnType<typeof structure>, Array<[text: string, x: number]>]>([
    ["a long cue wraps in the cue's column", structure(speech(LONG_CUE, [["dialogue", "Hello."]])),
      [["THE VERY LONG NAME OF A CHARACTER WHO", 266.4], ["HAS MANY TITLES AND HONOURS AND MORE", 266.4], ["Hello.", 180]]],
    ["a wrapped cue keeps its extension beside the name's last row", structure(speech(`${LONG_CUE} (V.O.)`, [["dialogue", "Hi."]])),
      [["THE VERY LONG NAME OF A CHARACTER WHO", 266.4], ["HAS MANY TITLES AND HONOURS AND MORE", 266.4], ["(V.O.)", 266.4], ["Hi.", 180]]],
    ["an extension that fits goes on the name's last row", structure(speech("THE VERY LONG NAME OF A CHARACTER WHO HAS (O.S.)", [["dialogue", "Hi."]])),
      [["THE VERY LONG NAME OF A CHARACTER WHO", 266.4], ["HAS (O.S.)", 266.4], ["Hi.", 180]]],
    ["a long right-hand dual cue wraps before the right edge", structure(dual([unit("BOB", [["dialogue", "Yes."]])], [unit("THE HARBOUR MASTER OF THE NORTH (CONT'D)", [["dialogue", "No."]])])),
      [["BOB", 180], ["THE HARBOUR MASTER", 403.2], ["Yes.", 108], ["OF THE NORTH", 403.2], ["(CONT'D)", 403.2], ["No.", 331.2]]],
    ["a long left-hand dual cue stays out of the right half", structure(dual([unit("THE HARBOUR MASTER OF THE NORTH", [["dialogue", "Yes."]])], [unit("BOB", [["dialogue", "No."]])])),
      [["THE HARBOUR MASTER", 180], ["BOB", 403.2], ["OF THE NORTH", 180], ["No.", 331.2], ["Yes.", 108]]],
    ["a long transition wraps, each row right-aligned", structure(element("transition", "> SMASH CUT TO THE OTHER SIDE OF THE WORLD AND BACK AGAIN TO WHERE WE STARTED:")),
      [["SMASH CUT TO THE OTHER SIDE OF THE WORLD AND BACK AGAIN TO", 540 - 58 * 7.2], ["WHERE WE STARTED:", 540 - 17 * 7.2]]],
    ["a line of CJK dialogue breaks between characters inside 35 columns", structure(speech("MEI", [["dialogue", "灯台守は毎晩灯りをともし、海の向こうの船を待っていたが、誰も来なかった。"]])),
      [["MEI", 266.4], ["灯台守は毎晩灯りをともし、海の向こ", 180], ["うの船を待っていたが、誰も来なかっ", 180], ["た。", 180]]],
    ["a wide-character heading centres and right-aligns by its cells", structure(element("centered", "終わり"), element("transition", "カット")),
      [["終わり", 108 + (432 - 6 * 7.2) / 2], ["カット", 540 - 6 * 7.2]]],
    ["zero-width characters take no column", structure(element("transition", "cut\u200b to:\u200e"), element("centered", "e\u0301nd")),
      [["CUT\u200b TO:\u200e", 540 - 7 * 7.2], ["e\u0301nd", 108 + (432 - 3 * 7.2) / 2]]],
  ])("%s", (_name, s, expected) => {
    const items = layoutScreenplay(s).pages[0].items;
    expect(items.map((i) => [i.text, i.x])).toEqual(expected);
    for (const item of items) {
      expect(item.x).toBeGreaterThanOrEqual(108);
      expect(item.x + textWidth(item.text)).toBeLessThanOrEqual(540 + 1e-9);
    }
  });

  it("continues a split speech with (CONT'D) beside the wrapped cue's last row", () => {
    const cue = "THE VERY LONG NAME OF A CHARACTER WHO HAS MANY";
    const layout = layoutScreenplay(structure(actionLines(47), speechLines(cue, 6)));
    expect(rows(layout.pages[0]).slice(47)).toEqual(["48:THE VERY LONG NAME OF A CHARACTER WHO", "49:HAS MANY", "50:d1", "51:d2", "52:d3", "53:d4", "54:(MORE)"]);
    expect(rows(layout.pages[1])).toEqual(["0:THE VERY LONG NAME OF A CHARACTER WHO", "1:HAS MANY (CONT'D)", "2:d5", "3:d6"]);
  });
});
