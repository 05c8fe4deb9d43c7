import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import type { ScreenplayEditorHandle } from "../../editor";
import { memoryStore } from "../../editor/proofreading/testing/memoryStore";
import type { LocationBreakdown, ScriptBreakdown } from "../../screenplay";
import { CharacterList, NO_CHARACTERS_TEXT } from "./CharacterList";
import { LocationList, NO_LOCATIONS_TEXT } from "./LocationList";
import type { ScreenplayNote } from "./notes";
import { NotesPanel } from "./NotesPanel";
import { NotesButton, useNotesView } from "./useNotesView";
import { useSpellCheckSwitch } from "./useSpellCheckSwitch";

afterEach(cleanup);

const breakdown = (characters: ScriptBreakdown["characters"]): ScriptBreakdown => ({
  title: "",
  characters,
  stats: { sceneCount: 1, pageCount: 1, totalLines: 1, totalWords: 1 },
});

describe("CharacterList", () => {
  test("rows name the canonical name, count lines, show a share bar (at least 2 %) and tags; a row opens the cast sheet", () => {
    const onSelect = vi.fn();
    render(
      <CharacterList
        breakdown={breakdown([
          { name: "MARY", lines: 99, kind: "person", canonicalName: "Mary Jones", intro: "tired", gender: "female", age: "30s" },
          { name: "JOHN", lines: 1, kind: "person", gender: "unknown" },
        ])}
        onCharacterSelect={onSelect}
      />,
    );
    const mary = screen.getByRole("button", { name: "Open Mary Jones on the cast sheet" });
    expect(mary.textContent).toBe("Mary Jones99tiredfemale30s");
    const john = screen.getByRole("button", { name: "Open JOHN on the cast sheet" });
    expect(john.textContent).toBe("JOHN1");
    expect((john.querySelector(".writer-side-list__bar > span") as HTMLElement).style.width).toBe("2%");
    fireEvent.click(mary);
    expect(onSelect).toHaveBeenCalledWith("MARY");
  });

  test("without characters it says how to make one", () => {
    render(<CharacterList breakdown={breakdown([])} onCharacterSelect={() => {}} />);
    expect(screen.getByText(NO_CHARACTERS_TEXT)).not.toBeNull();
  });
});

describe("LocationList", () => {
  const locations: LocationBreakdown = {
    locations: [
      { key: "KITCHEN", name: "KITCHEN", settings: ["INT"], timesOfDay: ["NIGHT"], scenes: [{ sceneNo: 1, heading: "INT. KITCHEN - NIGHT", lineNumber: 1, setting: "INT", timeOfDay: "NIGHT" }] },
      { key: "STREET", name: "STREET", settings: ["EXT", "INT/EXT"], timesOfDay: [], scenes: [
        { sceneNo: 2, heading: "EXT. STREET", lineNumber: 5, setting: "EXT", timeOfDay: null },
        { sceneNo: 3, heading: "INT./EXT. STREET", lineNumber: 9, setting: "INT/EXT", timeOfDay: null },
      ] },
    ],
    otherHeadings: [],
    sceneCount: 3,
  };

  test("rows show the stored name when not empty, the scene count with its tooltip and the settings", () => {
    const onSelect = vi.fn();
    render(
      <LocationList
        breakdown={locations}
        onLocationSelect={onSelect}
        details={[
          { location_key: "KITCHEN", display_name: "Mary's kitchen", description: null, address: null, scouting_notes: null },
          { location_key: "STREET", display_name: "", description: null, address: null, scouting_notes: null },
        ]}
      />,
    );
    const kitchen = screen.getByRole("button", { name: "Open Mary's kitchen on the locations sheet" });
    expect(kitchen.querySelector("[title]")?.getAttribute("title")).toBe("1 scene");
    const street = screen.getByRole("button", { name: "Open STREET on the locations sheet" });
    expect([street.textContent, street.querySelector("[title]")?.getAttribute("title")]).toEqual(["STREET2EXTINT/EXT", "2 scenes"]);
    fireEvent.click(street);
    expect(onSelect).toHaveBeenCalledWith("STREET");
  });

  test("without locations it says how to make one", () => {
    render(<LocationList breakdown={{ locations: [], otherHeadings: [], sceneCount: 0 }} onLocationSelect={() => {}} />);
    expect(screen.getByText(NO_LOCATIONS_TEXT)).not.toBeNull();
  });
});

describe("notes", () => {
  const notes: ScreenplayNote[] = [
    { id: "o", kind: "overall" },
    { id: "a", kind: "anchor", authorKind: "ai", exact: "Second shelf.", body: "Funny." },
    { id: "b", kind: "anchor", exact: "gone line", title: "Pacing", authorName: "Kim" },
    { id: "c", kind: "anchor", normHash: "h", unavailable: true },
  ];

  test("the panel lists placed notes as buttons and the rest as unmatched, with their fallbacks", () => {
    const onSelect = vi.fn();
    render(<NotesPanel notes={notes} selectedNoteId="a" onNoteSelect={onSelect} onClose={() => {}} resolvedNoteIds={new Set(["a", "c"])} />);
    const panel = screen.getByRole("complementary", { name: "Screenplay notes" });
    expect(panel.id).toBe("writer-notes-panel");
    const matched = [...panel.querySelectorAll(".writer-notes-panel__list > li > button")].map((b) => b.textContent);
    expect(matched).toEqual(["Overall feedbackNo comment text.Reader", "AI noteFunny.Second shelf.QuillFrame AI"]);
    expect(screen.getByRole("button", { name: /AI note/ }).className).toContain("is-selected");
    const unmatched = screen.getByRole("region", { name: "Unmatched notes" });
    expect(unmatched.textContent).toBe(
      "UnmatchedThese comments remain readable, but their original line is unavailable.PacingNo comment text.gone lineKimNoteNo comment text.Reader",
    );
    fireEvent.click(screen.getByRole("button", { name: /Overall feedback/ }));
    expect(onSelect).toHaveBeenCalledWith("o");
  });

  test("the button shows only with notes; selecting a note opens the panel in Write mode and jumps; closing clears it", () => {
    const editor = { jumpToNote: vi.fn() };
    const setMode = vi.fn();
    const onNoteSelect = vi.fn();
    const { result } = renderHook(() =>
      useNotesView({ notes, onNoteSelect, setMode, editorHandleRef: { current: editor as unknown as ScreenplayEditorHandle } }),
    );
    expect(result.current.noteAnchors.map((anchor) => anchor.id)).toEqual(["a", "b"]);
    act(() => result.current.selectNote("a"));
    expect([result.current.panelOpen, setMode.mock.calls, editor.jumpToNote.mock.calls, onNoteSelect.mock.calls]).toEqual([true, [["write"]], [["a"]], [["a"]]]);
    act(() => result.current.closePanel());
    expect([result.current.panelOpen, onNoteSelect.mock.lastCall]).toEqual([false, [null]]);

    const { container } = render(<NotesButton count={0} open={false} onToggle={() => {}} />);
    expect(container.textContent).toBe("");
    render(<NotesButton count={4} open onToggle={() => {}} />);
    const button = screen.getByRole("button", { name: "Notes · 4" });
    expect([button.title, button.getAttribute("aria-controls"), button.getAttribute("aria-expanded")]).toEqual(["Read screenplay notes", "writer-notes-panel", "true"]);
  });
});

test("the spell-check switch takes the stored setting after the first render and stores every flip", () => {
  const store = memoryStore({ "quillframe:writer:proofreading-enabled": "true" });
  const { result } = renderHook(() => useSpellCheckSwitch(store));
  expect(result.current.enabled).toBe(true);
  act(() => result.current.toggle());
  expect([result.current.enabled, store.data["quillframe:writer:proofreading-enabled"]]).toEqual([false, "false"]);
});
