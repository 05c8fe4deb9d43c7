import { EditorView } from "@codemirror/view";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useRef, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useScreenplayParse, type ScreenplayEditorHandle } from "../editor";
import { writeProofreadingEnabled } from "../editor";
import { memoryStore } from "../editor/proofreading/testing/memoryStore";
import { READ_TOO_LONG_MESSAGE, SPELLING_TOO_LONG_MESSAGE } from "../layout/largeScript";
import { WriterEnvironmentProvider } from "../preferences/environment";
import type { CharacterProfile } from "../screenplay/profiles";
import type { WorkspaceMode } from "./menuTypes";
import { NO_SCENES_TEXT, SCENE_LIST_TITLE } from "./panels";
import { WriterWorkspace } from "./WriterWorkspace";

afterEach(cleanup);

// The length past which Read and the spelling check refuse, made small here: the real one is millions.
vi.mock("../layout/largeScript", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../layout/largeScript")>()),
  isTooLongToLayOut: (text: string) => text.length > 2_000,
}));

const SCRIPT = "INT. KITCHEN - NIGHT\n\nANNA\nWhere were you?\n\nBOB\nOut.\n";

function Harness({
  withBreakdown = true,
  initialText = SCRIPT,
  profiles,
  onHandle,
}: {
  withBreakdown?: boolean;
  initialText?: string;
  profiles?: CharacterProfile[];
  onHandle: (h: React.MutableRefObject<ScreenplayEditorHandle | null>) => void;
}) {
  const [mode, setMode] = useState<WorkspaceMode>("write");
  const [text, setText] = useState(initialText);
  const handle = useRef<ScreenplayEditorHandle | null>(null);
  onHandle(handle);
  const parse = useScreenplayParse({ documentValue: text, cursorPosition: 0, immediate: true });
  return (
    <WriterWorkspace
      {...parse}
      breakdown={withBreakdown ? parse.breakdown : undefined}
      mode={mode}
      onModeChange={setMode}
      documentValue={text}
      onDocumentChange={(next) => setText(next)}
      editorHandleRef={handle}
      versionsCta={{}}
      app={{ onAbout: vi.fn() }}
      characterProfiles={profiles ? { profiles, onSave: vi.fn() } : undefined}
    />
  );
}

function mount(options: { withBreakdown?: boolean; initialText?: string; profiles?: CharacterProfile[] } = {}, store = memoryStore()) {
  let handle: React.MutableRefObject<ScreenplayEditorHandle | null> = { current: null };
  render(
    <WriterEnvironmentProvider value={{ preferences: store }}>
      <Harness {...options} onHandle={(h) => (handle = h)} />
    </WriterEnvironmentProvider>,
  );
  return { handle: () => handle.current, store };
}

const modeButton = (label: string) => screen.getByRole("button", { name: label, pressed: undefined });
const editorLayer = () => document.querySelector(".writer-pane__editor-layer") as HTMLElement;

describe("WriterWorkspace", () => {
  it("every mode keeps the same editor mounted with its text and history; the active layer is on top", async () => {
    const { handle } = mount();
    const editorNode = editorLayer().firstElementChild;
    const view = EditorView.findFromDOM(document.querySelector(".cm-editor") as HTMLElement)!;
    act(() => view.dispatch({ changes: { from: SCRIPT.length, insert: "More.\n" }, userEvent: "input.type" }));
    for (const mode of ["Read", "Cast", "Locations", "Write"]) {
      fireEvent.click(modeButton(mode));
      expect(modeButton(mode).getAttribute("aria-pressed")).toBe("true");
      expect(editorLayer().firstElementChild).toBe(editorNode);
      expect(editorLayer().classList.contains("writer-pane__layer--active")).toBe(mode === "Write");
    }
    expect(document.querySelector(".writer-pane__read-layer")).not.toBeNull();
    expect(editorLayer().textContent).toContain("More.");
    expect(handle()!.getHistoryState().canUndo).toBe(true);
  });

  it("Read mode shows the part bar; the View menu's theme is stored and reaches the editor", () => {
    const { store } = mount();
    fireEvent.click(modeButton("Read"));
    expect(document.querySelector(".writer-pane__parts")).not.toBeNull();
    fireEvent.click(screen.getByRole("menuitem", { name: "View" }));
    fireEvent.click(screen.getByRole("menuitem", { name: /Editor theme/ }));
    fireEvent.click(screen.getByRole("menuitemradio", { name: "Paper White" }));
    expect(store.data.qf_writer_theme).toBe("paper");
    expect(document.querySelector('.writer-fountain-theme[data-theme="paper"]')).not.toBeNull();
  });

  it("far past one script, Read and the spelling check say so instead of laying out pages", async () => {
    const store = memoryStore();
    writeProofreadingEnabled(true, store);
    mount({ initialText: SCRIPT + "Anna waits.\n\n".repeat(200) }, store);
    const notices = () => [...document.querySelectorAll(".qf-notice p")].map((p) => p.textContent);
    expect(notices()).toEqual([SPELLING_TOO_LONG_MESSAGE]);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(notices()).toEqual([]);

    fireEvent.click(modeButton("Read"));
    expect(notices()).toEqual([READ_TOO_LONG_MESSAGE]);
    expect(document.querySelector(".writer-read__sheet")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(modeButton("Write").getAttribute("aria-pressed")).toBe("true");

    // A script of ordinary length is read as pages.
    cleanup();
    mount();
    fireEvent.click(modeButton("Read"));
    expect(notices()).toEqual([]);
    // The read view's code loads when Read is entered before the page had an idle moment for it.
    await waitFor(() => expect(document.querySelector(".writer-read__sheet")).not.toBeNull());
  });

  it("without a breakdown there is no Cast mode anywhere; the outline button says why it is off", () => {
    mount({ withBreakdown: false });
    expect(screen.queryByRole("button", { name: "Cast" })).toBeNull();
    fireEvent.click(screen.getByRole("menuitem", { name: "View" }));
    expect(screen.queryByRole("menuitemradio", { name: "Cast" })).toBeNull();
    expect((screen.getByRole("button", { name: "Outline. Sign in required" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("a running sprint sits at the toolbar's end and leaves every menu as it was", () => {
    mount();
    const menuRows = () =>
      ["File", "Edit", "View", "Help"].flatMap((label) => {
        fireEvent.click(screen.getByRole("menuitem", { name: label }));
        const rows = [...document.querySelectorAll("[data-menu-row]")].map((r) => r.textContent);
        fireEvent.mouseDown(document.body);
        return rows;
      });
    const before = menuRows();
    fireEvent.click(screen.getByRole("button", { name: "Start sprint" }));
    expect(document.querySelector(".writer-toolbar__end [data-testid=sprint-timer]")?.getAttribute("data-phase")).toBe("running");
    expect(menuRows()).toEqual(before);
  });

  it("the side lists: one at a time", () => {
    mount();
    const toggle = (name: string) => screen.getByRole("button", { name });
    fireEvent.click(toggle("Toggle scene list"));
    fireEvent.click(toggle("Toggle character list"));
    expect(toggle("Toggle character list").getAttribute("aria-pressed")).toBe("true");
    expect(toggle("Toggle scene list").getAttribute("aria-pressed")).toBe("false");
    expect(document.querySelectorAll(".writer-pane__side")).toHaveLength(1);
    fireEvent.click(toggle("Toggle character list"));
    expect(document.querySelector(".writer-pane__side")).toBeNull();
  });

  it("before the first heading the scene list names itself, says what comes there and closes; the heading fills the same column", async () => {
    mount({ initialText: "Just some action.\n" });
    const toggle = () => screen.getByRole("button", { name: "Toggle scene list" });
    const column = () => document.querySelector(".writer-pane__side");
    const list = () => screen.getByRole("navigation", { name: "Scenes" });
    // A window of 1024 px and wider opens it.
    expect(toggle().getAttribute("aria-pressed")).toBe("true");
    expect(list().querySelector("h2")?.textContent).toBe(SCENE_LIST_TITLE);
    expect(list().textContent).toContain(NO_SCENES_TEXT);
    expect(document.querySelector(".writer-pane__main--side-open")).not.toBeNull();

    fireEvent.click(toggle());
    expect([column(), document.querySelector(".writer-pane__main--side-open")]).toEqual([null, null]);
    fireEvent.click(toggle());
    const opened = column();
    expect(opened).not.toBeNull();

    const view = EditorView.findFromDOM(document.querySelector(".cm-editor") as HTMLElement)!;
    // The toggle handed the keys back to the editor; the test's document tells a focused editor of its
    // own selection in the middle of its update, which no browser does.
    act(() => view.contentDOM.blur());
    act(() => view.dispatch({ changes: { from: 0, insert: "INT. HALL - NIGHT\n\n" }, userEvent: "input.type" }));
    expect(await within(list()).findByText("INT. HALL - NIGHT")).toBeTruthy();
    expect(column()).toBe(opened);
    expect(list().textContent).not.toContain(NO_SCENES_TEXT);
    expect(list().querySelector("h2")?.textContent).toBe(SCENE_LIST_TITLE);
  });

  it("a narrow window starts with the scene list closed and its toggle in the toolbar", () => {
    const real = window.matchMedia.bind(window);
    vi.spyOn(window, "matchMedia").mockImplementation((query) =>
      query.includes("min-width: 1024px") ? ({ ...real(query), matches: false } as MediaQueryList) : real(query),
    );
    try {
      mount({ initialText: "" });
      const toggle = screen.getByRole("button", { name: "Toggle scene list" });
      expect([toggle.getAttribute("aria-pressed"), toggle.textContent]).toEqual(["false", "Scenes"]);
      expect(document.querySelector(".writer-pane__side")).toBeNull();
      fireEvent.click(toggle);
      expect(screen.getByRole("navigation", { name: "Scenes" }).textContent).toContain(NO_SCENES_TEXT);
    } finally {
      vi.restoreAllMocks();
    }
  });

  it("the character list shows the name the writer gave on the cast sheet", () => {
    const anna: CharacterProfile = { cue_name: "ANNA", canonical_name: "Anna Berg", gender: null, age_range: null, description: null, background: null };
    mount({ profiles: [anna] });
    fireEvent.click(screen.getByRole("button", { name: "Toggle character list" }));
    expect(screen.getByRole("button", { name: "Open Anna Berg on the cast sheet" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Open BOB on the cast sheet" })).toBeTruthy();
  });

  it("Help › Fountain syntax reference opens the help dialog", async () => {
    mount();
    fireEvent.click(screen.getByRole("menuitem", { name: "Help" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Fountain syntax reference…" }));
    // The dialog's module loads when it first opens.
    expect(await screen.findByRole("dialog", { name: "Fountain Format Quick Reference" })).toBeTruthy();
  });
});
