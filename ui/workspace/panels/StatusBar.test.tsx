import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import type { ProofreadingStatus, ScreenplayEditorHandle } from "../../editor";
import type { WriterStats } from "../../screenplay";
import { StatusBar, type StatusBarProps } from "./StatusBar";

afterEach(cleanup);

const STATS: WriterStats = { totalLines: 80, currentLine: 12, totalScenes: 5, currentScene: 2, charCount: 10250, wordCount: 1234, pageCount: 0, currentPage: 1 };

function renderBar(props: Partial<StatusBarProps> = {}) {
  const editor = { nextProofreadingIssue: vi.fn(), previousProofreadingIssue: vi.fn() };
  render(
    <StatusBar
      mode="write"
      writerStats={STATS}
      currentElementType="scene heading"
      currentElementKind="scene-heading"
      currentLinePreview="INT. KITCHEN - NIGHT"
      spellCheckEnabled={false}
      proofreadingStatus={{ state: "disabled", count: 0 }}
      editorHandleRef={{ current: editor as unknown as ScreenplayEditorHandle }}
      {...props}
    />,
  );
  return editor;
}

test("reads the element, the line and the counts with locale grouping and a page total of at least 1", () => {
  renderBar();
  const bar = screen.getByTestId("writer-status-bar");
  // The spelling check is off: its place at the end is kept, hidden.
  const spelling = bar.querySelector(".writer-status-bar__spelling")!;
  expect([spelling.getAttribute("aria-hidden"), (spelling as HTMLElement).style.visibility]).toEqual(["true", "hidden"]);
  expect(bar.textContent!.slice(0, bar.textContent!.length - spelling.textContent!.length)).toBe(
    "Writing: Scene Heading\"INT. KITCHEN - NIGHT\"│Scene 2/5•Line 12/80•Page 1/1•1,234 words•10,250 chars",
  );
  expect(screen.getByTestId("writer-status-element").style.color).toBe("#e50914");
});

test.each<[string, string]>([
  ["synopsis", "#6ee7b7"],
  ["note", "#fcd34d"],
  ["boneyard", "#fcd34d"],
  ["dialogue", "#e50914"],
])("the element %s is coloured %s", (kind, colour) => {
  renderBar({ currentElementKind: kind as StatusBarProps["currentElementKind"], currentElementType: kind });
  expect(screen.getByTestId("writer-status-element").style.color).toBe(colour);
});

test.each<[ProofreadingStatus, string, boolean]>([
  [{ state: "ready", count: 1 }, "1 misspelling", true],
  [{ state: "ready", count: 0 }, "0 misspellings", false],
  [{ state: "disabled", count: 0 }, "0 misspellings", false],
  [{ state: "downloading", count: 0 }, "Checking spelling…", false],
  [{ state: "loading", count: 2 }, "Checking spelling…", false],
  [{ state: "error", count: 0 }, "Spell check unavailable", false],
  [{ state: "feedback", count: 0, feedback: "Added “zorp” to dictionary" }, "Added “zorp” to dictionary", false],
])("spelling on, status %j reads %j", (status, text, buttons) => {
  renderBar({ spellCheckEnabled: true, proofreadingStatus: status });
  expect(screen.getByRole("status").textContent).toBe(text);
  expect(screen.queryByRole("button", { name: "Next misspelling" }) !== null).toBe(buttons);
});

test("the misspelling buttons step the editor; Read mode and the switch off hide the spelling status", () => {
  const editor = renderBar({ spellCheckEnabled: true, proofreadingStatus: { state: "ready", count: 3 } });
  fireEvent.click(screen.getByRole("button", { name: "Previous misspelling" }));
  const next = screen.getByRole("button", { name: "Next misspelling" });
  expect(next.title).toBe("Next misspelling (F8)");
  fireEvent.click(next);
  expect([editor.previousProofreadingIssue.mock.calls.length, editor.nextProofreadingIssue.mock.calls.length]).toEqual([1, 1]);
  cleanup();
  renderBar({ mode: "preview", spellCheckEnabled: true, proofreadingStatus: { state: "ready", count: 1 } });
  expect(screen.queryByRole("status")).toBeNull();
  cleanup();
  renderBar({ spellCheckEnabled: false, proofreadingStatus: { state: "ready", count: 1 } });
  expect(screen.queryByRole("status")).toBeNull();
});
