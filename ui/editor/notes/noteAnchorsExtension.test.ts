import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { anchoredNoteIds, noteAnchorPosition, noteAnchorsExtension, reanchorNotes, REANCHOR_DELAY_MS } from "./noteAnchorsExtension";
import type { NoteAnchor } from "./matchNoteAnchor";

const SCRIPT = "INT. HOUSE - DAY\n\nShe opens the door.\n\nThe phone rings.\n";
const NOTES: NoteAnchor[] = [
  { id: "ring", exact: "The phone rings." },
  { id: "door", exact: "She opens the door." },
  { id: "door-again", exact: "she opens the door." },
  { id: "gone", exact: "A line nobody wrote." },
];

let view: EditorView;
const selected: string[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  selected.length = 0;
  view = new EditorView({
    parent: document.body.appendChild(document.createElement("div")),
    state: EditorState.create({ doc: SCRIPT, extensions: noteAnchorsExtension((id) => selected.push(id)) }),
  });
  view.dispatch({ effects: reanchorNotes.of(NOTES) });
});
afterEach(() => {
  view.destroy();
  vi.useRealTimers();
});

const markedLines = () =>
  [...view.dom.querySelectorAll(".cm-note-anchor-line")].map((line) => [line.textContent, line.getAttribute("data-note-id")]);
const replace = (from: string, insert: string) => {
  const at = view.state.doc.toString().indexOf(from);
  view.dispatch({ changes: { from: at, to: at + from.length, insert } });
};

describe("note anchors in the editor", () => {
  test("anchored notes are reported in document order, and unmatched ones left out", () => {
    expect(anchoredNoteIds(view.state)).toEqual(["door", "door-again", "ring"]);
    expect(noteAnchorPosition(view.state, "ring")).toBe(SCRIPT.indexOf("The phone"));
    expect(noteAnchorPosition(view.state, "gone")).toBeUndefined();
    expect(markedLines()).toEqual([
      ["She opens the door.", expect.stringMatching(/^door/)],
      ["The phone rings.", "ring"],
    ]);
  });

  test("the gutter shows one marker a line, and a click on it selects the note", () => {
    const markers = [...view.dom.querySelectorAll<HTMLButtonElement>(".cm-note-gutter .cm-note-gutter-marker")];
    expect(markers.map((m) => [m.type, m.getAttribute("aria-label"), m.dataset.noteId])).toEqual([
      ["button", "Screenplay note", "door"],
      ["button", "Screenplay note", "ring"],
    ]);
    markers[1].dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    expect(selected).toEqual(["ring"]);
  });

  test("typing moves the marks with their lines; the notes are found again after the pause", () => {
    view.dispatch({ changes: { from: 0, insert: "EXT. ROAD - DAY\n\nA car passes.\n\n" } });
    expect(noteAnchorPosition(view.state, "ring")).toBe(view.state.doc.toString().indexOf("The phone"));
    replace("door.", "doors.");
    expect(anchoredNoteIds(view.state)).toContain("door");
    vi.advanceTimersByTime(REANCHOR_DELAY_MS);
    // "She opens the doors." is still close enough to the note's text.
    expect(anchoredNoteIds(view.state)).toEqual(["door", "door-again", "ring"]);
  });

  test("deleting the line drops its mark at once; retyping it brings the note back after 750 ms", () => {
    replace("She opens the door.", "");
    expect(anchoredNoteIds(view.state)).toEqual(["ring"]);
    replace("\n\n\n", "\n\nShe opens the door.\n\n");
    vi.advanceTimersByTime(REANCHOR_DELAY_MS - 1);
    expect(anchoredNoteIds(view.state)).toEqual(["ring"]);
    vi.advanceTimersByTime(1);
    expect(anchoredNoteIds(view.state)).toEqual(["door", "door-again", "ring"]);
  });

  test("a rewritten line loses its note at the next re-anchoring", () => {
    replace("She opens the door.", "A cat sleeps on the sofa, dreaming.");
    vi.advanceTimersByTime(REANCHOR_DELAY_MS);
    expect(anchoredNoteIds(view.state)).toEqual(["ring"]);
  });

  test("with no notes nothing is marked and no re-anchoring is scheduled", () => {
    view.dispatch({ effects: reanchorNotes.of([]) });
    replace("door", "gate");
    const dispatch = vi.spyOn(view, "dispatch");
    vi.advanceTimersByTime(REANCHOR_DELAY_MS);
    expect(dispatch).not.toHaveBeenCalled();
    expect(markedLines()).toEqual([]);
  });
});
