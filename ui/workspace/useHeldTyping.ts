import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { Notice } from "../dialogs/notices";
import type { ScreenplayEditorHandle } from "../editor";
import { heldAfterKey, heldPreview } from "./heldTyping";

export interface HeldTypingInput {
  /** Why the script waits read-only for a moment, when what is typed meanwhile is to be kept; else undefined. */
  waiting: string | undefined;
  editor: RefObject<ScreenplayEditorHandle | null>;
  /** The editor's place: keys typed in it, or with nothing focused, are held. */
  area: RefObject<HTMLElement>;
  /** The script's text as it is now. */
  readText: () => string;
  /** Told what is typed and not in the editor yet (held, then kept), each time that changes. */
  onHeld?: (held: string) => void;
}

export interface HeldTyping {
  /** The wait, with what is held so far; or, after it, typing that could not be added. */
  notice: Notice | null;
  dismiss: () => void;
}

const LONG_PREVIEW = 60;

/**
 * Keeps what the writer types while the script waits read-only: shown while it waits, typed at the
 * cursor once the wait ends on the text it began with, and kept in a notice to add (or let go) when the
 * text changed meanwhile, so that it is never typed into a newer text unseen, nor dropped.
 */
export function useHeldTyping({ waiting, editor, area, readText, onHeld }: HeldTypingInput): HeldTyping {
  const [held, setHeld] = useState("");
  const [kept, setKept] = useState<string | null>(null);
  const [waitHidden, setWaitHidden] = useState(false);
  const heldNow = useRef("");
  const startText = useRef<string | null>(null);
  const read = useRef(readText);
  read.current = readText;
  const isWaiting = waiting !== undefined;

  useEffect(() => {
    if (!isWaiting) return;
    startText.current = read.current();
    heldNow.current = "";
    setHeld("");
    setWaitHidden(false);
    const doc = area.current?.ownerDocument ?? document;
    const onKey = (event: KeyboardEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      if (event.defaultPrevented || !(target === doc.body || (target && area.current?.contains(target)))) return;
      const next = heldAfterKey(heldNow.current, event);
      if (next === null) return;
      event.preventDefault();
      event.stopPropagation();
      heldNow.current = next;
      setHeld(next);
    };
    doc.addEventListener("keydown", onKey, true);
    return () => doc.removeEventListener("keydown", onKey, true);
  }, [isWaiting, area]);

  // The wait is over: the typing goes where it can. This runs after the editor took its new state (a
  // child's effects run first), so an editor no longer read-only takes it.
  const wasWaiting = useRef(false);
  useEffect(() => {
    if (isWaiting) {
      wasWaiting.current = true;
      return;
    }
    if (!wasWaiting.current) return;
    wasWaiting.current = false;
    const typed = heldNow.current;
    heldNow.current = "";
    setHeld("");
    if (typed === "") return;
    const unchanged = read.current() === startText.current;
    if (!(unchanged && editor.current?.insertAtCursor(typed))) setKept((before) => (before ?? "") + typed);
  }, [isWaiting, editor]);

  // Whoever keeps the writer's unsaved work (the quit question, the recovery copy) counts this typing too.
  const tell = useRef(onHeld);
  tell.current = onHeld;
  const notInEditor = (kept ?? "") + held;
  useEffect(() => {
    tell.current?.(notInEditor);
  }, [notInEditor]);

  const addKept = useCallback(() => {
    if (kept !== null && editor.current?.insertAtCursor(kept)) setKept(null);
  }, [kept, editor]);
  const dismiss = useCallback(() => {
    if (isWaiting) setWaitHidden(true);
    else setKept(null);
  }, [isWaiting]);

  const notice = useMemo<Notice | null>(() => {
    if (isWaiting) {
      if (waitHidden) return null;
      const message =
        held === ""
          ? `${waiting} What you type meanwhile is kept and added when it ends.`
          : `${waiting} Kept to add when it ends: \u201c${heldPreview(held)}\u201d`;
      return { kind: "info", message };
    }
    if (kept === null) return null;
    return {
      kind: "info",
      message: `The script changed while QuillFrame was checked, so what you typed meanwhile was not added: \u201c${heldPreview(kept)}\u201d`,
      ...(Array.from(kept).length > LONG_PREVIEW ? { detail: { summary: "All of it", text: kept } } : {}),
      actions: [{ label: "Add it at the cursor", run: addKept }],
    };
  }, [isWaiting, waitHidden, waiting, held, kept, addKept]);

  return { notice, dismiss };
}
