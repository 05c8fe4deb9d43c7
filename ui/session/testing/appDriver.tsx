import { EditorView } from "@codemirror/view";
import { act, render, type RenderResult } from "@testing-library/react";
import { vi } from "vitest";
import { forwardConsoleToLog } from "../../workspace/diagnostics";
import { App } from "../App";
import { createDesktopFileCommands } from "../fileCommands";
import type { FileChord, WriterDriver } from "../scenarios/writerScenarios";
import { QUIT_REQUESTED_EVENT } from "../windowTitle";
import type { FakeNative } from "./fakeNative";

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

/**
 * Drives the page root over the in-memory native core with fake timers. The test module must
 * route `desktopBridge` to `native.bridge` (see App.test.tsx) so that the window hook talks to it.
 */
export function createAppDriver(native: FakeNative): WriterDriver & { unmount(): void } {
  let view: RenderResult | null = null;
  const pageConsole = { warn: vi.fn(), error: vi.fn() } as unknown as Console;
  forwardConsoleToLog(pageConsole, new EventTarget() as unknown as Window, native.bridge);

  const editor = () => {
    const dom = view?.container.querySelector<HTMLElement>(".cm-editor");
    const editorView = dom ? EditorView.findFromDOM(dom) : null;
    if (!editorView) throw new Error("the page is not running");
    return editorView;
  };
  const stop = () => {
    view?.unmount();
    view = null;
  };
  const afterExit = async () => {
    await settle();
    if (native.exitStatus !== null || native.windowClosed) stop();
  };

  return {
    async start() {
      stop();
      native.restart();
      await act(async () => {
        view = render(<App fileCommands={createDesktopFileCommands(native.bridge)} />);
        await vi.advanceTimersByTimeAsync(0);
      });
    },
    async kill() {
      stop();
    },
    unmount: stop,
    windowTitle: async () => native.title,
    async typeText(text) {
      const editorView = editor();
      const end = editorView.state.doc.length;
      await act(async () => {
        editorView.dispatch({
          changes: { from: end, insert: text },
          selection: { anchor: end + text.length },
          userEvent: "input.type",
        });
      });
    },
    editorText: async () => editor().state.doc.toString(),
    async pressKeys(chord: FileChord) {
      if (chord === "Control+Q") {
        native.emit(QUIT_REQUESTED_EVENT);
        await afterExit();
        return;
      }
      const key = chord.slice(chord.lastIndexOf("+") + 1).toLowerCase();
      const shiftKey = chord.includes("Shift");
      await act(async () => {
        window.dispatchEvent(new KeyboardEvent("keydown", { key: shiftKey ? key.toUpperCase() : key, ctrlKey: true, shiftKey, cancelable: true }));
        await vi.advanceTimersByTimeAsync(0);
      });
    },
    async requestWindowClose() {
      await act(async () => {
        await native.requestClose();
      });
      await afterExit();
    },
    async scriptDialogs(...answers) {
      native.script(...answers);
    },
    async answerOpenDialog(answer) {
      native.answerOpenDialog(answer);
      await afterExit();
    },
    dialogsShown: async () => [...native.shown],
    readFile: async (path) => native.disk.get(path)?.contents ?? null,
    async writeFileOutside(path, contents) {
      native.writeFile(path, contents);
    },
    recoveryExists: async () => native.recovery !== null,
    wait: async (ms) => {
      await act(() => vi.advanceTimersByTimeAsync(ms));
    },
    exitStatus: async () => native.exitStatus,
    isRunning: async () => view !== null && native.exitStatus === null && !native.windowClosed,
    async consoleWarn(message) {
      pageConsole.warn(message);
    },
    logLines: async () => [...native.log],
    scriptPath: (name) => `/home/writer/scripts/${name}`,
  };
}
