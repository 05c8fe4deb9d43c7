import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DesktopBridge } from "../desktop/bridge";
import {
  autosaveScenario,
  changedOnDiskScenario,
  closeWithUnsavedChangesScenario,
  consoleWarnScenario,
  crashRecoveryScenario,
  newScriptSaveScenario,
  quitWithUnsavedChangesScenario,
  reopenLastScriptScenario,
  savedScriptCrashScenario,
  steadyTypingCrashScenario,
  startWithSavedScript,
  type WriterDriver,
} from "./scenarios/writerScenarios";
import { createAppDriver } from "./testing/appDriver";
import { createFakeNative, type FakeNative } from "./testing/fakeNative";
import { fileShortcut } from "./useDesktopWindow";

const current = vi.hoisted(() => ({ native: null as null | { bridge: object } }));
vi.mock("../desktop/bridge", async (importOriginal) => {
  const original = await importOriginal<typeof import("../desktop/bridge")>();
  const delegate = new Proxy({} as DesktopBridge, {
    get: (_target, key) => (current.native?.bridge as Record<string | symbol, unknown> | undefined)?.[key],
  });
  return { ...original, desktopBridge: delegate };
});

// Which texts the screenplay parse read, to see it run in the page root.
const parsed = vi.hoisted(() => [] as string[]);
vi.mock("../editor/screenplayAnalysis", async (importOriginal) => {
  const original = await importOriginal<typeof import("../editor/screenplayAnalysis")>();
  return {
    ...original,
    analyseScreenplay: (text: string) => {
      parsed.push(text);
      return original.analyseScreenplay(text);
    },
  };
});

let native: FakeNative;
let driver: WriterDriver & { unmount(): void };

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
  native = createFakeNative();
  current.native = native;
  driver = createAppDriver(native);
});
afterEach(() => {
  driver.unmount();
  cleanup();
  vi.useRealTimers();
});

describe("the writer's main road through the page root", () => {
  it("a new script is titled Untitled, marked dirty, saved as Untitled.fountain byte for byte", () => newScriptSaveScenario(driver));
  it("autosave writes about 4 s after the last key, and no copy is left once saved", () => autosaveScenario(driver));
  it("a file changed on disk asks before it is overwritten", () => changedOnDiskScenario(driver));
  it.each(["Recover", "Discard", "Escape"] as const)("after a crash, %s at the recovery offer", (choice) => crashRecoveryScenario(driver, choice));
  it.each(["Keep editing", "Discard changes"] as const)("Quit with unsaved changes asks once; %s", (choice) =>
    quitWithUnsavedChangesScenario(driver, choice),
  );
  it.each(["Keep editing", "Discard changes"] as const)("closing the window with unsaved changes; %s", (choice) =>
    closeWithUnsavedChangesScenario(driver, choice),
  );
  it.each([1_000, 3_000])("a line typed into a saved script survives a crash %i ms later, recovered into that script", (ms) =>
    savedScriptCrashScenario(driver, ms),
  );
  it("the last script is reopened without a question", () => reopenLastScriptScenario(driver));
  it("a console warning becomes one warning in the log", () => consoleWarnScenario(driver));
  it.each(["a new script", "a saved script"] as const)("typing steadily into %s, then a crash, loses at most ~10 s", async (kind) => {
    const figures = await steadyTypingCrashScenario(driver, kind);
    expect(figures.lostMs).toBeLessThanOrEqual(10_000);
    expect(figures.firstKeptMs).toBeLessThan(11_000); // seen at the key after it
  });
});

describe("window", () => {
  it("a clean script closes and quits without a question", async () => {
    await startWithSavedScript(driver);
    await driver.requestWindowClose();
    expect(native.windowClosed).toBe(true);
    expect(native.shown.filter((s) => s.kind === "message")).toEqual([]);
  });

  it("Ctrl+S inside the editor saves once", async () => {
    await driver.start();
    await driver.typeText("INT. HALL - DAY\n");
    native.script({ savePath: "/home/writer/scripts/hall.fountain" }, { savePath: "/home/writer/scripts/twice.fountain" });
    const content = document.querySelector(".cm-content") as HTMLElement;
    await act(async () => {
      content.dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true, bubbles: true, cancelable: true }));
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(native.shown.filter((s) => s.kind === "save")).toHaveLength(1);
    expect(native.disk.get("/home/writer/scripts/hall.fountain")?.contents).toBe("INT. HALL - DAY\n");
  });

  it("the page title follows the window title", async () => {
    await driver.start();
    await driver.typeText("x");
    expect(document.title).toBe("\u2022 Untitled \u2014 QuillFrame Writer");
  });

  it("an error of a file operation shows as an alert banner", async () => {
    await driver.start();
    native.script({ openPath: "/home/writer/scripts/missing.fountain" });
    await driver.pressKeys("Control+O");
    expect(document.querySelector('[role="alert"]')?.textContent).toContain("\u201cmissing.fountain\u201d could not be found.");
  });
});

describe("screenplay parse", () => {
  it("reparses the script 2,000 ms after the last key, not on every key", async () => {
    await driver.start();
    parsed.length = 0;
    await driver.typeText("INT. HALL - DAY\n");
    await driver.wait(500);
    await driver.typeText("\nMara waits.\n");
    await driver.wait(1_999);
    expect(parsed).toEqual([]);
    await driver.wait(1);
    expect(parsed).toEqual(["INT. HALL - DAY\n\nMara waits.\n"]);
  });
});

describe("fileShortcut", () => {
  const key = (k: string, mods: Partial<KeyboardEvent> = {}) => ({
    key: k,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    defaultPrevented: false,
    ...mods,
  });
  it.each([
    ["Ctrl+N", key("n", { ctrlKey: true }), "onNew"],
    ["Ctrl+O", key("o", { ctrlKey: true }), "onOpen"],
    ["Cmd+O", key("o", { metaKey: true }), "onOpen"],
    ["Ctrl+S", key("s", { ctrlKey: true }), "onSave"],
    ["Ctrl+Shift+S", key("S", { ctrlKey: true, shiftKey: true }), "onSaveAs"],
    ["Ctrl+Shift+N", key("N", { ctrlKey: true, shiftKey: true }), null],
    ["Ctrl+Shift+O", key("O", { ctrlKey: true, shiftKey: true }), null],
    ["S alone", key("s"), null],
    ["Ctrl+S already handled by the editor", key("s", { ctrlKey: true, defaultPrevented: true }), null],
    ["Ctrl+P", key("p", { ctrlKey: true }), null],
  ])("%s", (_label, event, expected) => expect(fileShortcut(event)).toBe(expected));
});
