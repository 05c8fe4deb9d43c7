import { describe, expect, it } from "vitest";
import { QUIT_SEND_BOUND_MS } from "./syncEngine";
import { memoryUnsentSaves, storedUnsentSaves } from "./unsentSaves";
import { ACCOUNT, makeRig, settle, started, typeAndSave, type Rig } from "./testing/fakeSync";

const PATH = "/scripts/Pilot.fountain";
const OTHER = "/scripts/Other.fountain";
const BASE = "INT. HOUSE - DAY\n";
const LINE = BASE + "B types a line.\n";

const draftOf = (rig: Rig) => rig.service.drafts.get(rig.service.links.get(PATH)!.draftId)!;

/** Opens another script in the rig's one window, as File › Open… does. */
function openOther(rig: Rig): void {
  rig.doc.path = OTHER;
  rig.doc.text = "Other.\n";
  rig.doc.savedText = "Other.\n";
  rig.engine.setDocument(OTHER, 2);
}

/** The same computer started again over its link store and the same service: the file opens as saved. */
async function restarted(rig: Rig, text: string): Promise<Rig> {
  const next = makeRig({ path: PATH, text, linked: false, clock: rig.clock, web: rig.service.web });
  next.service.links = rig.service.links;
  return started(next);
}

describe("a saved change goes up before its file closes", () => {
  it("quitting 190 ms after a save sends it at once, and the quit is told nothing is left", async () => {
    const rig = await started(makeRig());
    typeAndSave(rig, LINE);
    await rig.clock.advance(190);
    expect(rig.service.count("push")).toBe(0);
    const unsent = await rig.engine.sendBeforeQuit();
    expect(unsent).toEqual([]);
    expect(rig.service.count("push")).toBe(1);
    expect(draftOf(rig).fountainSource).toBe(LINE);
    expect(rig.service.links.get(PATH)!.syncedHash).toBe(`hash:${LINE}`);
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(rig.engine.getSnapshot().notice).toBeNull();
  });

  it("a quit with nothing unsent asks nothing of the service", async () => {
    const rig = await started(makeRig());
    const calls = rig.service.calls.length;
    expect(await rig.engine.sendBeforeQuit()).toEqual([]);
    expect(rig.service.calls.length).toBe(calls);
  });

  it("opening another script 300 ms after a save sends the saved text of the closed one and writes its link", async () => {
    const rig = await started(makeRig());
    typeAndSave(rig, LINE);
    await rig.clock.advance(300);
    openOther(rig);
    await rig.engine.idle();
    await settle();
    expect(rig.service.count("push")).toBe(1);
    expect(draftOf(rig).fountainSource).toBe(LINE);
    expect(rig.service.links.get(PATH)!.baseUpdatedAt).toBe(draftOf(rig).updatedAt);
    // The other script is not linked: nothing says "Synced" for it.
    expect(rig.engine.getSnapshot().status.state).toBe("unlinked");
    expect(await rig.engine.sendBeforeQuit()).toEqual([]);

    // The next open of the first script finds it in step: no push, no conflict.
    const again = await restarted(rig, LINE);
    expect(again.engine.getSnapshot().status.state).toBe("synced");
    expect(again.service.count("push")).toBe(0);
  });

  it("the service out of reach at quit: the quit hears the file, and the next start sends it without a conflict", async () => {
    const rig = await started(makeRig());
    typeAndSave(rig, LINE);
    rig.service.down = { kind: "offline", message: "QuillFrame can't be reached." };
    expect(await rig.engine.sendBeforeQuit()).toEqual([PATH]);
    expect(draftOf(rig).fountainSource).toBe(BASE);
    expect(rig.engine.getSnapshot().status.state).toBe("offline");

    const again = await restarted(rig, LINE);
    expect(again.service.count("push")).toBe(1);
    expect(draftOf(again).fountainSource).toBe(LINE);
    expect(again.engine.getSnapshot().status.state).toBe("synced");
  });

  it("a service that never answers holds the quit no longer than its bound", async () => {
    const rig = await started(makeRig());
    typeAndSave(rig, LINE);
    rig.service.paused = new Promise(() => undefined);
    let unsent: string[] | null = null;
    void rig.engine.sendBeforeQuit().then((paths) => (unsent = paths));
    await settle();
    expect(rig.service.count("push")).toBe(1);
    await rig.clock.advance(QUIT_SEND_BOUND_MS - 1);
    expect(unsent).toBeNull();
    await rig.clock.advance(1);
    await settle();
    expect(unsent).toEqual([PATH]);
  });

  it("a closed script whose change could not go up is named at quit until its next open sends it", async () => {
    const rig = await started(makeRig());
    typeAndSave(rig, LINE);
    rig.service.failNext("push", { kind: "offline", message: "QuillFrame can't be reached." });
    openOther(rig);
    await rig.engine.idle();
    await settle();
    expect(draftOf(rig).fountainSource).toBe(BASE);
    expect(await rig.engine.sendBeforeQuit()).toEqual([PATH]);

    // Opened again in the same window: its own start sends it.
    rig.doc.path = PATH;
    rig.doc.text = LINE;
    rig.doc.savedText = LINE;
    rig.engine.setDocument(PATH, 3);
    await rig.engine.idle();
    await settle();
    expect(draftOf(rig).fountainSource).toBe(LINE);
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(await rig.engine.sendBeforeQuit()).toEqual([]);
  });

  it("a closed script whose draft moved elsewhere keeps its change for the conflict question, never pushed over", async () => {
    const rig = await started(makeRig());
    typeAndSave(rig, LINE);
    rig.service.editRemotely(draftOf(rig).id, BASE + "The website's line.\n");
    const linkBefore = rig.service.links.get(PATH);
    openOther(rig);
    await rig.engine.idle();
    await settle();
    expect(draftOf(rig).fountainSource).toBe(BASE + "The website's line.\n");
    expect(rig.service.links.get(PATH)).toEqual(linkBefore);
    const again = await restarted(rig, LINE);
    expect(again.engine.getSnapshot().status.state).toBe("conflict");
  });

  it("a closed script that another account's link now holds sends nothing", async () => {
    const rig = await started(makeRig());
    typeAndSave(rig, LINE);
    rig.service.links.set(PATH, { ...rig.service.links.get(PATH)!, userId: "someone-else" });
    openOther(rig);
    await rig.engine.idle();
    await settle();
    expect(rig.service.count("push")).toBe(0);
    expect(rig.engine.account?.userId).toBe(ACCOUNT.userId);
    expect(await rig.engine.sendBeforeQuit()).toEqual([]);
  });
});

/**
 * A page storage of the program's data folder, which outlives one run; with a `quota`, it throws as a
 * full storage does once a kept string passes that many characters.
 */
function folderStorage(quota = Infinity): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (key) => items.get(key) ?? null,
    key: (i) => [...items.keys()][i] ?? null,
    removeItem: (key) => void items.delete(key),
    setItem: (key, value) => {
      if (value.length > quota) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      items.set(key, value);
    },
  };
}

describe("a closed script's unsent save at the next start", () => {
  it("goes up at the next start although that start opens another script, and only once", async () => {
    const storage = folderStorage();
    const rig = await started(makeRig({ unsentSaves: storedUnsentSaves(storage) }));
    typeAndSave(rig, LINE);
    rig.service.down = { kind: "offline", message: "QuillFrame can't be reached." };
    openOther(rig);
    expect(await rig.engine.sendBeforeQuit()).toEqual([PATH]);
    expect(draftOf(rig).fountainSource).toBe(BASE);

    // The next start reopens the other script, the last one open.
    const next = makeRig({ path: OTHER, text: "Other.\n", linked: false, clock: rig.clock, web: rig.service.web, unsentSaves: storedUnsentSaves(storage) });
    next.service.links = rig.service.links;
    await started(next);
    expect(draftOf(next).fountainSource).toBe(LINE);
    expect(next.service.links.get(PATH)!.syncedHash).toBe(`hash:${LINE}`);
    expect(next.service.links.get(PATH)!.baseUpdatedAt).toBe(draftOf(next).updatedAt);
    expect(await next.engine.sendBeforeQuit()).toEqual([]);

    // Sent, it is forgotten: the start after that sends nothing, and the first script opens in step.
    const third = await restarted(next, LINE);
    expect(third.service.count("push")).toBe(0);
    expect(third.engine.getSnapshot().status.state).toBe("synced");
  });

  it("is kept while the service is still out of reach, and never goes up over a draft that moved elsewhere", async () => {
    const storage = folderStorage();
    const rig = await started(makeRig({ unsentSaves: storedUnsentSaves(storage) }));
    typeAndSave(rig, LINE);
    rig.service.down = { kind: "offline", message: "QuillFrame can't be reached." };
    openOther(rig);
    await rig.engine.sendBeforeQuit();

    const startOther = async () => {
      const next = makeRig({ path: OTHER, text: "Other.\n", linked: false, clock: rig.clock, web: rig.service.web, unsentSaves: storedUnsentSaves(storage) });
      next.service.links = rig.service.links;
      return next;
    };
    const down = await startOther();
    down.service.down = { kind: "offline", message: "QuillFrame can't be reached." };
    await started(down);
    expect(await down.engine.sendBeforeQuit()).toEqual([PATH]);

    rig.service.web.editRemotely(draftOf(rig).id, BASE + "The website's line.\n");
    const moved = await started(await startOther());
    expect(moved.service.count("push")).toBe(1);
    expect(draftOf(moved).fountainSource).toBe(BASE + "The website's line.\n");
    expect(rig.service.web.olderPushes).toBe(0);
  });
});

describe("a save kept for the next start", () => {
  it("is forgotten once the open script's own sync sends a later save: the next start sends nothing older", async () => {
    const saves = memoryUnsentSaves();
    const rig = await started(makeRig({ unsentSaves: saves }));
    typeAndSave(rig, LINE);
    rig.service.down = { kind: "offline", message: "QuillFrame can't be reached." };
    // The writer keeps the program open after being told; the service answers again and a later save goes up.
    expect(await rig.engine.sendBeforeQuit()).toEqual([PATH]);
    rig.service.down = null;
    typeAndSave(rig, LINE + "A later line.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(draftOf(rig).fountainSource).toBe(LINE + "A later line.\n");
    expect(saves.all()).toEqual([]);

    openOther(rig);
    await rig.engine.idle();
    const next = makeRig({ path: OTHER, text: "Other.\n", linked: false, clock: rig.clock, web: rig.service.web, unsentSaves: saves });
    next.service.links = rig.service.links;
    await started(next);
    expect(next.service.count("push")).toBe(0);
    expect(draftOf(next).fountainSource).toBe(LINE + "A later line.\n");
  });
});

describe("a save the service stored after the program quit, then edited on elsewhere", () => {
  const THEIRS = LINE + "The laptop's line.\n";

  /**
   * Quits while the push of LINE hangs; the link store as the quit left it (the push's answer never came
   * back to write it). `arrives` decides whether the service stores that push afterwards.
   */
  async function quitWhileSending(arrives: boolean) {
    const saves = memoryUnsentSaves();
    const rig = await started(makeRig({ unsentSaves: saves }));
    typeAndSave(rig, LINE);
    let answer = () => undefined as void;
    rig.service.paused = new Promise<void>((resolve) => (answer = resolve));
    let unsent: string[] | null = null;
    void rig.engine.sendBeforeQuit().then((paths) => (unsent = paths));
    await settle();
    await rig.clock.advance(QUIT_SEND_BOUND_MS);
    await settle();
    expect(unsent).toEqual([PATH]);
    // What the program left on disk as it ended; the hanging push's answer finds nobody to take it.
    const links = new Map(rig.service.links);
    const left = memoryUnsentSaves();
    for (const change of saves.all()) left.put(change);
    expect(left.all()).toEqual([{ path: PATH, draftId: draftOf(rig).id, userId: ACCOUNT.userId, text: LINE, base: BASE }]);
    rig.engine.dispose();
    if (arrives) {
      rig.service.paused = null;
      answer();
      await settle();
      expect(draftOf(rig).fountainSource).toBe(LINE);
    }
    return { rig, saves: left, links, id: draftOf(rig).id };
  }

  async function startOn(rig: Rig, saves: ReturnType<typeof memoryUnsentSaves>, links: Map<string, unknown>, path: string, text: string) {
    const next = makeRig({ path, text, linked: false, clock: rig.clock, web: rig.service.web, unsentSaves: saves });
    next.service.links = links as typeof next.service.links;
    return started(next);
  }

  it.each([
    ["the script opens at the next start", false],
    ["another script opens at the next start, then this one", true],
  ])("%s: no question, the file takes the draft with this computer's line in it", async (_case, otherFirst) => {
    const { rig, saves, links, id } = await quitWhileSending(true);
    rig.service.web.editRemotely(id, THEIRS, "Laptop");

    let next = await startOn(rig, saves, links, otherFirst ? OTHER : PATH, otherFirst ? "Other.\n" : LINE);
    if (otherFirst) {
      // The service has the save: the quit has nothing to tell of it.
      expect(await next.engine.sendBeforeQuit()).toEqual([]);
      openScript(next, PATH, LINE);
      await next.engine.idle();
      await settle();
    }
    expect(next.engine.getSnapshot().status.state).toBe("synced");
    expect(next.doc.savedText).toBe(THEIRS);
    expect(draftOf(next).fountainSource).toBe(THEIRS);
    expect(next.service.links.get(PATH)!.syncedHash).toBe(`hash:${THEIRS}`);
    expect(rig.service.web.olderPushes).toBe(0);
    expect(saves.all()).toEqual([]);
  });

  it.each([
    ["the push never arrived", false, BASE + "The laptop's line.\n"],
    ["the other computer took this computer's line out again", true, BASE + "The laptop's line.\n"],
  ])("%s: the question is asked, and nothing is sent over the draft", async (_case, arrives, theirs) => {
    const { rig, saves, links, id } = await quitWhileSending(arrives);
    rig.service.web.editRemotely(id, theirs, "Laptop");
    const pushes = rig.service.web.olderPushes;

    const next = await startOn(rig, saves, links, PATH, LINE);
    expect(next.engine.getSnapshot().status.state).toBe("conflict");
    expect(next.doc.savedText).toBe(LINE);
    expect(draftOf(next).fountainSource).toBe(theirs);
    expect(rig.service.web.olderPushes).toBe(pushes);
  });

  /** Opens another script in the rig's window, as File › Open… does. */
  function openScript(rig: Rig, path: string, text: string): void {
    rig.doc.path = path;
    rig.doc.text = text;
    rig.doc.savedText = text;
    rig.engine.setDocument(path, 9);
  }
});

describe("the kept record in a page storage with a quota", () => {
  it.each([
    ["with its agreed text when both fit", 1_000, true, true],
    ["without the agreed text when only the save fits", 3_000_000, true, false],
    ["in memory for this run when even the save alone does not fit (a 16 MB script)", 16 * 1024 * 1024, false, true],
  ])("a save is kept %s", (_case, size, stored, withBase) => {
    const storage = folderStorage(5_000_000);
    const saves = storedUnsentSaves(storage);
    const change = { path: PATH, draftId: "d", userId: ACCOUNT.userId, text: "A".repeat(size), base: "B".repeat(size) };
    saves.put(change);
    const kept = storedUnsentSaves(storage).all();
    expect(kept.length).toBe(stored ? 1 : 0);
    if (stored) expect(kept[0].base !== undefined).toBe(withBase);
    // This run still has it whole, so the save goes up when the service answers.
    expect(saves.all()[0].text.length).toBe(size);
    expect(saves.all()[0].base !== undefined).toBe(withBase);
  });
});
