import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it, vi } from "vitest";
import { coveredFrom, coveredHeight, endRoom, OVERLAY_GAP_PX, overlayRoom, type Box, type OverlaySource } from "./overlayRoom";

const box = (left: number, top: number, right: number, bottom: number): Box => ({ left, top, right, bottom });
// An editor's view from y 100 to 700, its text column from x 300 to 900.
const VIEW = box(0, 100, 1200, 700);
const COLUMN = box(300, 100, 900, 700);

describe("where notices cover the text", () => {
  it.each([
    ["nothing shows", [], null],
    ["a notice over the column's lower right", [box(700, 600, 1180, 680)], 600],
    ["a notice beside the column", [box(920, 500, 1180, 680)], null],
    ["a notice below the editor (over the status bar)", [box(300, 710, 900, 740)], null],
    ["two notices: the higher top counts", [box(700, 640, 1180, 690), box(700, 560, 1180, 630)], 560],
    ["a stack taller than the view covers it from its top", [box(700, 40, 1180, 690)], 100],
  ] as const)("%s", (_, overlays, from) => {
    expect(coveredFrom(VIEW, COLUMN, overlays)).toBe(from);
    expect(coveredHeight(VIEW, from)).toBe(from === null ? 0 : 700 - from + OVERLAY_GAP_PX);
  });
});

describe("the room kept after the script's end", () => {
  // A script 2000 px tall in a view of 600, with the room it has now.
  const place = (scrollTop: number, room: number) => ({ scrollTop, scrollHeight: 2000 + room, clientHeight: 600 });
  it.each([
    ["a notice comes: its height", 88, 0, place(1400, 0), 88],
    ["a notice goes while the writer is up in the script: none", 0, 88, place(900, 88), 0],
    ["a notice goes while the writer looks into the room: all of what is in view stays", 0, 88, place(1488, 88), 88],
    ["scrolled up part of the way: what is still in view", 0, 88, place(1430, 88), 30],
    ["a taller notice over a shorter one: the taller's", 140, 88, place(1488, 88), 140],
  ] as const)("%s", (_, covered, room, where, kept) => {
    expect(endRoom(covered, room, where)).toBe(kept);
  });
});

/** An editor laid out by hand: happy-dom lays nothing out, so the sizes the plugin reads are set here. */
function laidOutEditor(source: OverlaySource) {
  const parent = document.createElement("div");
  document.body.appendChild(parent);
  const view = new EditorView({
    parent,
    state: EditorState.create({ doc: Array.from({ length: 80 }, (_, i) => `Line ${i + 1}.`).join("\n"), extensions: overlayRoom(source) }),
  });
  const scroller = view.scrollDOM;
  let scrollTop = 0;
  // Lines the editor has just measured taller than it had estimated, before its scroll follows them.
  let measuredTaller = 0;
  const contentHeight = () => 2000 + measuredTaller + (parseFloat(/calc\([^+]*\+ (\d+)px\)/.exec(view.contentDOM.getAttribute("style") ?? "")?.[1] ?? "0") || 0);
  Object.defineProperties(scroller, {
    clientHeight: { get: () => 600, configurable: true },
    clientWidth: { get: () => 1200, configurable: true },
    scrollHeight: { get: () => contentHeight(), configurable: true },
    scrollTop: { get: () => scrollTop, set: (v: number) => (scrollTop = Math.max(0, Math.min(v, contentHeight() - 600))), configurable: true },
  });
  scroller.getBoundingClientRect = () => DOMRect.fromRect({ x: 0, y: 100, width: 1200, height: 600 });
  view.contentDOM.getBoundingClientRect = () => DOMRect.fromRect({ x: 300, y: 100 - scrollTop, width: 600, height: contentHeight() });
  const room = () => contentHeight() - 2000 - measuredTaller;
  const scrollTo = (top: number) => {
    scroller.scrollTop = top;
    scroller.dispatchEvent(new Event("scroll"));
  };
  const growBy = (px: number) => (measuredTaller = px);
  return { view, room, scrollTo, growBy, scrollTop: () => scrollTop, remove: () => (view.destroy(), parent.remove()) };
}

/** A notice stack the test shows and hides. */
function fakeNotices() {
  let shown: Box[] = [];
  const listeners = new Set<() => void>();
  const source: OverlaySource = {
    rects: () => shown,
    watch(onChange) {
      listeners.add(onChange);
      return () => listeners.delete(onChange);
    },
  };
  const show = (rects: Box[]) => {
    shown = rects;
    for (const listener of listeners) listener();
  };
  return { source, show, watching: () => listeners.size };
}

const settled = async () => {
  for (let i = 0; i < 4; i++) await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
};

let cleanups: (() => void)[] = [];
afterEach(() => {
  for (const cleanup of cleanups) cleanup();
  cleanups = [];
});

describe("the editor under a notice", () => {
  it("gets room at its end while a notice lies over its column, keeps it while the writer looks into it, and lets go after", async () => {
    const notices = fakeNotices();
    const editor = laidOutEditor(notices.source);
    cleanups.push(editor.remove);
    await settled();
    expect(editor.room()).toBe(0);

    notices.show([box(700, 620, 1180, 690)]);
    await settled();
    const covered = 700 - 620 + OVERLAY_GAP_PX;
    expect(editor.room()).toBe(covered);

    // Down at the very end, the last line above the notice; the notice goes: nothing moves.
    editor.scrollTo(10_000);
    expect(editor.scrollTop()).toBe(1400 + covered);
    notices.show([]);
    await settled();
    expect([editor.room(), editor.scrollTop()]).toEqual([covered, 1400 + covered]);
    // Scrolled up out of it, the room goes.
    editor.scrollTo(1000);
    await settled();
    expect(editor.room()).toBe(0);

    // A notice beside the column takes no room.
    notices.show([box(920, 620, 1180, 690)]);
    await settled();
    expect(editor.room()).toBe(0);

    // At the end again under a notice, which goes while the editor finds lines above taller than it had
    // estimated (its scroll not yet following): the room stays, so nothing drops under the next notice.
    notices.show([box(700, 620, 1180, 690)]);
    await settled();
    editor.scrollTo(10_000);
    const end = editor.scrollTop();
    editor.growBy(48);
    notices.show([]);
    await settled();
    expect([editor.room(), editor.scrollTop()]).toEqual([covered, end]);

    editor.remove();
    cleanups = [];
    expect(notices.watching()).toBe(0);
  });

  it("asks once to scroll the caret's line clear when a notice comes down over it, and only then", async () => {
    const notices = fakeNotices();
    const editor = laidOutEditor(notices.source);
    cleanups.push(editor.remove);
    const { view } = editor;
    // Lines 20 px tall from the content's top (happy-dom measures none).
    const realBlockAt = view.lineBlockAt.bind(view);
    view.lineBlockAt = (pos: number) => {
      const number = view.state.doc.lineAt(pos).number;
      return Object.assign(Object.create(Object.getPrototypeOf(realBlockAt(pos))), realBlockAt(pos), { top: (number - 1) * 20, height: 20 });
    };
    const scrolls = vi.spyOn(EditorView, "scrollIntoView");
    cleanups.push(() => scrolls.mockRestore());
    const caretOn = async (number: number) => {
      view.dispatch({ selection: { anchor: view.state.doc.line(number).from } });
      await settled();
    };
    const scrolledTo = () => scrolls.mock.calls.map(([range]) => view.state.doc.lineAt(typeof range === "number" ? range : range.from).number);
    await settled();

    // Line 27 lies from 620 to 640 in the window (the content starts at 100): under a notice from 600.
    await caretOn(27);
    notices.show([box(300, 600, 900, 690)]);
    await settled();
    expect(scrolledTo()).toEqual([27]);

    // The same notice still showing: the writer's own moves are the editor's to keep clear.
    await caretOn(28);
    notices.show([box(300, 600, 900, 690)]);
    await settled();
    expect(scrolledTo()).toEqual([27]);

    // A notice that comes where the caret is not, or beside the column, asks for nothing.
    notices.show([]);
    await settled();
    await caretOn(5);
    notices.show([box(300, 600, 900, 690)]);
    await settled();
    notices.show([]);
    await settled();
    await caretOn(27);
    notices.show([box(920, 600, 1180, 690)]);
    await settled();
    expect(scrolledTo()).toEqual([27]);
  });
});

describe("the margin the editor keeps its caret above", () => {
  it("comes from the last look at the notices: scrolling the caret into view at each keystroke reads no notice", async () => {
    const notices = fakeNotices();
    let looks = 0;
    const counted: OverlaySource = { rects: () => (looks++, notices.source.rects()), watch: notices.source.watch };
    const editor = laidOutEditor(counted);
    cleanups.push(editor.remove);
    await settled();
    const margins = () => editor.view.state.facet(EditorView.coveredMargins).map((margin) => margin(editor.view));

    looks = 0;
    for (let i = 0; i < 20; i++) expect(margins()).toEqual([null]);
    expect(looks).toBe(0);

    notices.show([box(700, 620, 1180, 690)]);
    await settled();
    looks = 0;
    for (let i = 0; i < 20; i++) expect(margins()).toEqual([{ bottom: 620 - OVERLAY_GAP_PX, elt: editor.view.dom }]);
    expect(looks).toBe(0);

    notices.show([]);
    await settled();
    expect(margins()).toEqual([null]);
  });
});
