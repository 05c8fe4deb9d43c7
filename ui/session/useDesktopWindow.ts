import { useEffect, useRef } from "react";
import { desktopBridge, type DesktopBridge } from "../desktop/bridge";
import { UNSENT_AT_QUIT_QUIT, UNSENT_AT_QUIT_STAY, UNSENT_AT_QUIT_TITLE, unsentAtQuitText } from "../sync/unsentAtQuit";
import { QUIT_REQUESTED_EVENT, windowTitle } from "./windowTitle";

export interface DesktopWindowProps {
  title: string;
  isDirty: boolean;
  confirmClose: () => Promise<boolean>;
  /**
   * After the unsaved-changes question: sends saved changes the sync has not sent yet (bounded) and
   * answers the paths whose change is still not on the service.
   */
  sendBeforeClose?: () => Promise<string[]>;
  onNew: () => void;
  onOpen: () => void;
  onSave: () => void;
  onSaveAs: () => void;
}

export type FileShortcut = "onNew" | "onOpen" | "onSave" | "onSaveAs";

/** The file action a key press asks for: Ctrl (or Cmd) with N, O, S, or Shift+S. */
export function fileShortcut(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "defaultPrevented">): FileShortcut | null {
  if (event.defaultPrevented || !(event.ctrlKey || event.metaKey)) return null;
  switch (event.key.toLowerCase()) {
    case "n":
      return event.shiftKey ? null : "onNew";
    case "o":
      return event.shiftKey ? null : "onOpen";
    case "s":
      return event.shiftKey ? "onSaveAs" : "onSave";
    default:
      return null;
  }
}

/**
 * The window may close or the program quit: unsaved changes were asked about, and saved changes the
 * sync has not sent yet went up or the writer was told they go up at the next start.
 */
async function readyToClose(props: DesktopWindowProps, bridge: DesktopBridge): Promise<boolean> {
  if (props.isDirty && !(await props.confirmClose())) return false;
  let unsent: string[] = [];
  try {
    unsent = (await props.sendBeforeClose?.()) ?? [];
  } catch (error) {
    console.error("desktop: could not send the last save before closing", error);
  }
  if (unsent.length === 0) return true;
  return bridge.message(unsentAtQuitText(unsent), {
    title: UNSENT_AT_QUIT_TITLE,
    kind: "info",
    okLabel: UNSENT_AT_QUIT_QUIT,
    cancelLabel: UNSENT_AT_QUIT_STAY,
  });
}

/**
 * Ties the one document to the native window: its title, the question before the window closes
 * or the application quits with unsaved changes, and the file shortcuts.
 */
export function useDesktopWindow(props: DesktopWindowProps, bridge: DesktopBridge = desktopBridge): void {
  const latest = useRef(props);
  latest.current = props;
  const text = windowTitle(props.title, props.isDirty);

  useEffect(() => {
    document.title = text;
    if (!bridge.isDesktop()) return;
    try {
      Promise.resolve(bridge.setTitle(text)).catch(() => undefined);
    } catch {
      /* the title is cosmetic */
    }
  }, [text, bridge]);

  useEffect(() => {
    if (!bridge.isDesktop()) {
      const onBeforeUnload = (event: BeforeUnloadEvent) => {
        if (!latest.current.isDirty) return;
        event.preventDefault();
        event.returnValue = "";
      };
      window.addEventListener("beforeunload", onBeforeUnload);
      return () => window.removeEventListener("beforeunload", onBeforeUnload);
    }
    let disposed = false;
    let unlisten: (() => void) | null = null;
    bridge
      .onCloseRequested(async (event) => {
        if (!(await readyToClose(latest.current, bridge))) event.preventDefault();
      })
      .then(
        (undo) => (disposed ? undo() : (unlisten = undo)),
        (error: unknown) => console.error("desktop: could not watch close requests", error),
      );
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, [bridge]);

  useEffect(() => {
    if (!bridge.isDesktop()) return;
    let disposed = false;
    let unlisten: (() => void) | null = null;
    let handling = false;
    bridge
      .listen(QUIT_REQUESTED_EVENT, async () => {
        // One request at a time: Quit pressed again while the question is open does nothing.
        if (handling) return;
        handling = true;
        try {
          if (await readyToClose(latest.current, bridge)) await bridge.invoke("quit");
        } finally {
          handling = false;
        }
      })
      .then(
        (undo) => (disposed ? undo() : (unlisten = undo)),
        (error: unknown) => console.error("desktop: could not listen for quit requests", error),
      );
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, [bridge]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = fileShortcut(event);
      if (!action) return;
      event.preventDefault();
      latest.current[action]();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
