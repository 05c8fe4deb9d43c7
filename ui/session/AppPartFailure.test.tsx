import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { createElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DesktopBridge } from "../desktop/bridge";
import { createAppDriver } from "./testing/appDriver";
import { createFakeNative, type FakeNative } from "./testing/fakeNative";

const current = vi.hoisted(() => ({ native: null as null | { bridge: object } }));
vi.mock("../desktop/bridge", async (importOriginal) => {
  const original = await importOriginal<typeof import("../desktop/bridge")>();
  const delegate = new Proxy({} as DesktopBridge, {
    get: (_target, key) => (current.native?.bridge as Record<string | symbol, unknown> | undefined)?.[key],
  });
  return { ...original, desktopBridge: delegate };
});

// Parts that throw while drawing, as long as the test asks them to.
const broken = vi.hoisted(() => ({ parts: new Set<string>() }));
function breakable<P extends object>(name: string, Original: unknown) {
  return (props: P) => {
    if (broken.parts.has(name)) throw new Error(`${name} broke`);
    return createElement(Original as (props: P) => null, props);
  };
}
vi.mock("../workspace/panels/SceneList", async (importOriginal) => {
  const original = await importOriginal<typeof import("../workspace/panels/SceneList")>();
  return { ...original, SceneList: breakable("scenes", original.SceneList) };
});
vi.mock("../workspace/HelpDialog", async (importOriginal) => {
  const original = await importOriginal<typeof import("../workspace/HelpDialog")>();
  return {
    ...original,
    HelpDialog: (props: { topic: unknown }) => {
      if (props.topic && broken.parts.has("help")) throw new Error("help broke");
      return createElement(original.HelpDialog as never, props);
    },
  };
});

const SCRIPT = "INT. HALL - DAY\n\nMara waits.\n\nEXT. YARD - NIGHT\n\nRain.\n";

let native: FakeNative;
let driver: ReturnType<typeof createAppDriver>;
let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  native = createFakeNative();
  current.native = native;
  driver = createAppDriver(native);
  broken.parts.clear();
  errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  driver.unmount();
  cleanup();
  errors.mockRestore();
  vi.useRealTimers();
});

const editorText = () => document.querySelector(".cm-content")?.textContent ?? null;
const click = async (element: Element) => {
  await act(async () => {
    fireEvent.click(element);
    await vi.advanceTimersByTimeAsync(0);
  });
};
async function chooseMenu(menu: string, row: string) {
  await click(screen.getByRole("menuitem", { name: menu }));
  await click(screen.getByRole("menuitem", { name: row }));
}

describe("a part of the page that fails to draw", () => {
  it.each([
    {
      what: "the scene list",
      part: "scenes",
      text: "The scene list could not be shown because of an error. Your script is safe in the editor.",
      open: async () => {
        const toggle = () => click(screen.getByRole("button", { name: "Toggle scene list" }));
        if (document.querySelector(".writer-scene-list")) await toggle(); // open on a wide window: close it first
        await toggle();
      },
      shown: () => document.querySelector(".writer-scene-list"),
      close: false,
    },
    {
      what: "the help dialog",
      part: "help",
      text: "The help dialog could not be shown because of an error. Your script is safe in the editor.",
      open: () => chooseMenu("Help", "Fountain syntax reference…"),
      shown: () => screen.queryByRole("dialog"),
      close: true,
    },
  ])("$what: the editor keeps the text, a recovery copy is written, the error logged, a notice offers a way back", async (c) => {
    await driver.start();
    await driver.typeText(SCRIPT);
    await driver.wait(2_500); // the parse has found the scenes; the timed copy is written
    native.recovery = null; // so that the copy seen below is the one the failure wrote

    broken.parts.add(c.part);
    await c.open();
    // A toolbar toggle hands the keys back to the editor; the test's document would tell a focused editor
    // of its own selection in the middle of its next update, which no browser does.
    act(() => (document.activeElement as HTMLElement | null)?.blur());
    const notice = screen.getByTestId("part-failed");
    expect(notice.textContent).toContain(c.text);
    expect(c.shown()).toBeNull();
    // Everything else is still there: the editor with the writer's text, the menu bar, the title bar.
    expect(editorText()).toContain("Mara waits.");
    expect(screen.getByRole("menubar", { name: "Writer menu" })).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect((native.recovery as { contents: string } | null)?.contents).toBe(SCRIPT);
    expect(errors.mock.calls.some((call) => String(call[0]).includes("failed to draw"))).toBe(true);
    // Typing goes on in the editor.
    await driver.typeText("More rain.\n");
    expect(editorText()).toContain("More rain.");

    // The way back: once the fault is gone, "Try again" draws the part afresh (a dialog may be closed).
    broken.parts.delete(c.part);
    if (c.close) {
      await click(screen.getByRole("button", { name: "Close" }));
      expect(screen.queryByTestId("part-failed")).toBeNull();
      expect(c.shown()).toBeNull();
    } else {
      await click(screen.getByRole("button", { name: "Try again" }));
      expect(screen.queryByTestId("part-failed")).toBeNull();
      expect(c.shown()).not.toBeNull();
    }
  });

  it("a clean script is not copied: it is already safe on disk", async () => {
    native.putFile("/s/pilot.fountain", SCRIPT);
    native.lastScript = "/s/pilot.fountain";
    await driver.start();
    await driver.wait(2_500);
    broken.parts.add("help");
    await chooseMenu("Help", "Fountain syntax reference…");
    expect(screen.getByTestId("part-failed")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(native.recovery).toBeNull();
    expect(editorText()).toContain("Mara waits.");
  });
});
