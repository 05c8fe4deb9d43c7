import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { printedEmphasisText } from "../formats/emphasis";
import { layoutOfTokens } from "../layout/sharedLayout";
import { classifyDocument, parseScreenplay, type LineKind } from "../screenplay";
import { FOUNTAIN_CARDS, HelpDialog } from "./HelpDialog";

afterEach(cleanup);

describe("HelpDialog", () => {
  it("shows the Fountain reference with its cards and link, and closes on Escape", () => {
    const onClose = vi.fn();
    render(<HelpDialog topic="fountain" onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "Fountain Format Quick Reference" })).toBeTruthy();
    const titles = screen.getAllByRole("heading", { level: 3 }).map((h) => h.textContent);
    expect(titles).toEqual([
      "Title page",
      "Scene headings",
      "Action",
      "Character names",
      "Dialogue",
      "Parentheticals",
      "Dual dialogue",
      "Lyrics",
      "Transitions",
      "Centered text",
      "Page breaks",
      "Emphasis",
      "Notes & comments",
      "Sections & synopses",
      "Screenplay typing",
    ]);
    expect(screen.getByText("Full Fountain spec").getAttribute("href")).toBe("https://fountain.io/syntax/");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("renders nothing without a topic", () => {
    const { container } = render(<HelpDialog topic={null} onClose={() => undefined} />);
    expect(container.innerHTML).toBe("");
  });
});

describe("the syntax reference says what the editor and the print do", () => {
  const card = (title: string) => FOUNTAIN_CARDS.find((c) => c.title === title)!;

  // Each card's example, read by the editor, is the element the card is about.
  it.each<[string, LineKind[]]>([
    ["Scene headings", ["scene-heading"]],
    ["Action", ["action"]],
    ["Character names", ["character", "dialogue"]],
    ["Dialogue", ["character", "dialogue"]],
    ["Parentheticals", ["character", "parenthetical", "dialogue"]],
    ["Dual dialogue", ["character", "dialogue", "empty", "character", "dialogue"]],
    ["Lyrics", ["lyrics"]],
    ["Transitions", ["transition"]],
    ["Notes & comments", ["note", "boneyard"]],
    ["Sections & synopses", ["section", "synopsis"]],
  ])("the example of %s", (title, kinds) => {
    expect(classifyDocument(card(title).lines)).toEqual(kinds);
  });

  // What the cards' descriptions say, line by line.
  it.each<[string, string, LineKind[]]>([
    ["a line in capitals ending in TO:", "SMASH CUT TO:", ["transition"]],
    ["FADE OUT.", "FADE OUT.", ["transition"]],
    ["FADE TO BLACK.", "FADE TO BLACK.", ["transition"]],
    ["END ON:", "END ON:", ["transition"]],
    ["other capitals ending in a colon are action", "SMASH CUT:", ["action"]],
    ["> makes a line a transition", ">SMASH CUT:", ["transition"]],
    ["! makes a line action", "!BANG!", ["action"]],
    ["a line ending in TO: after ! stays a transition", "!CUT TO:", ["transition"]],
    ["a heading starting with EST.", "EST. CITY - NIGHT", ["scene-heading"]],
    ["a heading starting with E/I", "E/I. CAR - MOVING", ["scene-heading"]],
    ["a full stop forces a heading", ".MONTAGE", ["scene-heading"]],
    ["a line in capitals with nothing under it", "She waits.\n\nSILENCE\n\nHe runs.", ["action", "empty", "action", "empty", "action"]],
    ["@ forces a name", "@McCLANE\nYippee.", ["character", "dialogue"]],
    ["two spaces keep a speech going", "JOHN\nHi.\n  \nStill me.", ["character", "dialogue", "dialogue", "dialogue"]],
    ["a sung line on its own", "She hums.\n\n~La la la", ["action", "empty", "lyrics"]],
    ["note: and // lines are notes", "note: call\n\n// later", ["note", "empty", "note"]],
    ["/* later in a line is text", "She waits /* here", ["action"]],
  ])("%s", (_claim, text, kinds) => {
    expect(classifyDocument(text.split("\n"))).toEqual(kinds);
  });

  it("prints as the cards say: === starts a page, lyrics are italic, the title page is the keys at the top", () => {
    const layout = (text: string) => layoutOfTokens(parseScreenplay(text).tokens);
    expect(layout(`She waits.\n\n${card("Page breaks").lines[0]}\n\nHe runs.`).pageCount).toBe(2);
    const sung = layout(`She hums.\n\n${card("Lyrics").lines[0]}`).pages.flatMap((p) => p.items).find((i) => i.text.startsWith("Row"));
    expect(sung?.style).toBe("italic");
    const titled = layout(`${card("Title page").lines.join("\n")}\n\nINT. HALL - DAY`);
    expect(titled.pages[0].kind).toBe("title");
  });

  it.each([
    ["the example's marks", card("Emphasis").lines[0], "italic  bold  both  underline"],
    ["a star between blanks", "2 * 3", "2 * 3"],
    ["an underscore inside a word", "john_doe", "john_doe"],
    ["a mark without its partner", "*open", "*open"],
    ["a backslash before a mark", "\\*x\\*", "*x*"],
  ])("emphasis: %s", (_name, text, prints) => {
    expect(printedEmphasisText(text)).toBe(prints);
  });
});
