import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { stubPageWithoutIdleCallback } from "../scheduling/testing/pageWithoutIdleCallback";
import { SessionStore, type SessionState } from "./sessionStore";
import { TYPING_SHOWN_WITHIN_MS, TypingSnapshot } from "./typingSnapshot";

describe("the session as the page's components see it while the writer types", () => {
  let drawFrame: () => void;
  // The frame, and the tasks after it that the page waits behind.
  const paint = async () => {
    drawFrame();
    await vi.advanceTimersByTimeAsync(10);
  };
  let store: SessionStore;
  let shown: TypingSnapshot;
  let seen: SessionState[];
  let stop: () => void;

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    ({ paint: drawFrame } = stubPageWithoutIdleCallback());
    store = new SessionStore(() => {});
    store.update({ documentValue: "INT. HALL", savedValue: "INT. HALL" });
    shown = new TypingSnapshot(store);
    seen = [];
    stop = shown.subscribe(() => seen.push(shown.getSnapshot()));
  });
  afterEach(() => {
    stop();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  const type = (text: string) => store.update({ documentValue: text, cursorPosition: text.length });

  it("keys that only change the text show after the next frame, together, with the text as it is then", async () => {
    type("INT. HALL -"); // the text becomes unsaved: shown at once
    expect(seen.map((s) => s.documentValue)).toEqual(["INT. HALL -"]);
    seen.length = 0;
    type("INT. HALL - ");
    type("INT. HALL - D");
    expect(seen).toEqual([]);
    expect(shown.getSnapshot().documentValue).toBe("INT. HALL -");
    await paint();
    expect(seen.map((s) => [s.documentValue, s.cursorPosition, s.isDirty])).toEqual([["INT. HALL - D", 13, true]]);
    expect(shown.getSnapshot()).toBe(store.current);
    await vi.advanceTimersByTimeAsync(1000);
    expect(seen).toHaveLength(1);
  });

  it.each<[string, (store: SessionStore) => void]>([
    ["the text saved as it is", (s) => s.update({ savedValue: s.current.documentValue })],
    ["a save starting", (s) => s.update({ saveState: { kind: "saving" } })],
    ["an error", (s) => s.update({ lastError: { id: 1, message: "The disk is full." } })],
  ])("%s shows at once, with the typing still waiting", async (_name, change) => {
    type("INT. HALL -");
    seen.length = 0;
    type("INT. HALL - N");
    change(store);
    expect(seen).toHaveLength(1);
    expect(shown.getSnapshot()).toBe(store.current);
    expect(shown.getSnapshot().documentValue).toBe("INT. HALL - N");
    await paint();
    expect(seen).toHaveLength(1);
  });

  it("a page that draws no frame shows the typing after a short while", async () => {
    type("INT. HALL");
    type("INT. HALL!");
    seen.length = 0;
    type("INT. HALL!!");
    await vi.advanceTimersByTimeAsync(TYPING_SHOWN_WITHIN_MS - 1);
    expect(seen).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(seen.map((s) => s.documentValue)).toEqual(["INT. HALL!!"]);
  });

  it("after the last listener leaves nothing more is shown; a new listener sees the text as it is", async () => {
    type("INT. HALL!");
    stop();
    await paint();
    expect(seen.map((s) => s.documentValue)).toEqual(["INT. HALL!"]); // the text became unsaved at once
    type("INT. HALL!!");
    await paint();
    expect(seen).toHaveLength(1);
    stop = shown.subscribe(() => seen.push(shown.getSnapshot()));
    expect(shown.getSnapshot().documentValue).toBe("INT. HALL!!");
  });
});
