import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  CHANGED_ON_DISK_MESSAGE,
  DISCARD_QUESTION,
  DocumentSessionController,
  KEEP_BOTH_FAILED,
  keptBothMessage,
  LONGEST_WAIT_MS,
  RECOVERY_INTERVAL_MS,
  RECOVERY_COPY_FAILED,
  type SessionEditorHandle,
} from "./documentSession";
import { autosaveText } from "../workspace/autosaveText";
import { LongTaskHolds } from "../scheduling/longTaskHolds";
import { autosaveStatus } from "./autosaveStatus";
import { SCRIPT_SIZE_LIMIT_BYTES, tooLargeToSaveMessage } from "../screenplay/scriptSizeLimit";
import { createFakeFileCommands, type FakeFileCommands } from "./testing/fakeFileCommands";

/** An editor that, like the real one, reports a replaced document back through onChange. */
function fakeEditor() {
  let onChange: ((text: string, cursor: number) => void) | null = null;
  let cursor = 0;
  const handle: SessionEditorHandle = {
    replaceDocument: vi.fn((text: string, at: number) => {
      cursor = at;
      onChange?.(text, at);
    }),
    getCursor: () => cursor,
  };
  return {
    ref: { current: handle },
    handle,
    bind: (fn: (text: string, cursor: number) => void) => (onChange = fn),
    setCursor: (at: number) => (cursor = at),
  };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

async function boot(prepare?: (fake: FakeFileCommands) => void, holds?: LongTaskHolds) {
  const fake = createFakeFileCommands();
  prepare?.(fake);
  const editor = fakeEditor();
  const host = new EventTarget();
  const session = new DocumentSessionController(fake.commands, editor.ref, host as unknown as Window, holds);
  editor.bind(session.handleDocumentChange);
  const detach = session.attach();
  await settle();
  return {
    session,
    fake,
    host,
    editor,
    detach,
    state: () => session.getSnapshot(),
    type: (text: string) => session.handleDocumentChange(text, text.length),
    focus: async () => {
      host.dispatchEvent(new Event("focus"));
      await settle();
    },
  };
}

/** A session with /s/pilot.fountain open (reopened as the last script). */
async function bootWithPilot(contents = "INT. HOUSE - DAY\n") {
  const env = await boot((fake) => {
    fake.putFile("/s/pilot.fountain", contents);
    fake.lastScript = "/s/pilot.fountain";
  });
  expect(env.state().file?.path).toBe("/s/pilot.fountain");
  env.fake.calls.length = 0;
  return env;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("new script and Save", () => {
  it("proposes Untitled.fountain, writes the text exactly, becomes clean and records the last script", async () => {
    const { session, fake, state, type } = await boot();
    expect(state()).toMatchObject({ file: null, isDirty: false, ready: true });
    expect(fake.callsOf("setLastScript")).toEqual([]); // a start without a script keeps the old record

    type("FADE IN:\r\n\nINT. ROOM – NIGHT\u00a0\n");
    expect(state().isDirty).toBe(true);
    fake.answers.saveAs.push("/s/Untitled.fountain");
    await session.save();

    expect(fake.callsOf("saveAs")).toEqual([["FADE IN:\r\n\nINT. ROOM – NIGHT\u00a0\n", "Untitled.fountain"]]);
    expect(fake.disk.get("/s/Untitled.fountain")?.contents).toBe("FADE IN:\r\n\nINT. ROOM – NIGHT\u00a0\n");
    expect(state()).toMatchObject({ isDirty: false, file: { path: "/s/Untitled.fountain", name: "Untitled.fountain" } });
    expect(state().saveState.kind).toBe("saved");
    expect(fake.lastScript).toBe("/s/Untitled.fountain");
    expect(state().recent.map((r) => r.name)).toEqual(["Untitled.fountain"]);
  });

  it.each([
    ["a new script", async () => undefined, "Untitled.fountain"],
    [
      "an imported script titled Pilot",
      async (s: DocumentSessionController) => s.importDocument(async () => ({ content: "EXT. SEA\n", title: "Pilot" })),
      "Pilot.fountain",
    ],
  ])("Save on %s suggests %s", async (_label, prepare, expected) => {
    const { session, fake, type } = await boot();
    await prepare(session);
    type("x");
    fake.answers.saveAs.push(null);
    await session.save();
    expect(fake.callsOf("saveAs")[0][1]).toBe(expected);
  });

  it("a cancelled Save As leaves the script unsaved and the state idle", async () => {
    const { session, fake, state, type } = await boot();
    type("words");
    fake.answers.saveAs.push(null);
    await session.saveAs();
    expect(state()).toMatchObject({ file: null, isDirty: true, saveState: { kind: "idle" } });
  });

  it("an import is an unsaved new script without a file", async () => {
    const { session, state } = await boot();
    await session.importDocument(async () => ({ content: "INT. LAB\n", title: "" }));
    expect(state()).toMatchObject({ documentValue: "INT. LAB\n", file: null, isDirty: true, draftName: null, loadRevision: 1 });
  });
});

describe("queue and generation checks", () => {
  it("runs whole-document operations one at a time in the order asked", async () => {
    const { session, fake, state, type } = await bootWithPilot();
    fake.putFile("/s/other.fountain", "OTHER\n");
    type("edited");
    const gate = fake.hold("save");
    const saving = session.save();
    const opening = session.openRecent("/s/other.fountain");
    await settle();
    // The open waits behind the slow save: nothing was asked or read yet.
    expect(fake.calls.map((c) => c.method)).toEqual(["save"]);
    gate.release();
    await Promise.all([saving, opening]);
    const order = fake.calls.map((c) => c.method).filter((m) => m === "save" || m === "openRecent");
    expect(order).toEqual(["save", "openRecent"]);
    expect(state()).toMatchObject({ documentValue: "OTHER\n", isDirty: false, file: { path: "/s/other.fountain" } });
  });

  it("an error of one operation becomes lastError and the next operation still runs", async () => {
    const { session, fake, state } = await boot();
    fake.failNext("openRecent", "That file is not in your recent files.");
    fake.failNext("openRecent", "That file is not in your recent files.");
    await session.openRecent("/nowhere.fountain");
    expect(state().lastError).toEqual({ id: 1, message: "That file is not in your recent files." });
    await session.openRecent("/nowhere.fountain");
    expect(state().lastError).toEqual({ id: 2, message: "That file is not in your recent files." });
    fake.failNext("openWithDialog", { odd: true });
    await session.open();
    expect(state().lastError).toEqual({ id: 3, message: "Something went wrong with this file." });
    session.dismissError();
    expect(state().lastError).toBeNull();
  });

  it("an open whose dialog ran while the writer kept typing asks again and keeps the text on Keep editing", async () => {
    const { session, fake, state, type } = await boot();
    fake.putFile("/s/b.fountain", "B\n");
    const dialog = fake.hold("openWithDialog");
    fake.answers.open.push("/s/b.fountain");
    const opening = session.open();
    await settle();
    type("typed while the dialog was open");
    fake.answers.discard.push(false);
    dialog.release();
    await opening;
    expect(fake.questions).toEqual([{ method: "confirmDiscard", subject: DISCARD_QUESTION }]);
    expect(state()).toMatchObject({ documentValue: "typed while the dialog was open", file: null, loadRevision: 0 });
  });

  it.each([
    ["Keep editing", [false], [], { documentValue: "mine", file: null }, 0],
    ["Discard, then cancel the open dialog", [true], [null], { documentValue: "mine", file: null }, 1],
    ["Discard, then choose a file", [true], ["/s/b.fountain"], { documentValue: "B\n", isDirty: false }, 1],
  ])("opening while dirty: %s", async (_label, discard, chosen, expected, dialogs) => {
    const { session, fake, state, type } = await boot((f) => f.putFile("/s/b.fountain", "B\n"));
    type("mine");
    fake.answers.discard.push(...discard);
    fake.answers.open.push(...(chosen as (string | null)[]));
    await session.open();
    expect(fake.callsOf("openWithDialog")).toHaveLength(dialogs);
    expect(state()).toMatchObject(expected);
  });

  it("openPath answers opened, cancelled or failed", async () => {
    const { session, fake, type } = await boot((f) => {
      f.putFile("/s/b.fountain", "B\n");
      f.putFile("/s/gone.fountain", "GONE\n"); // a recent file deleted since
      f.disk.delete("/s/gone.fountain");
    });
    expect(await session.openPath("/s/b.fountain")).toEqual({ state: "opened" });
    type("dirty");
    fake.answers.discard.push(false);
    expect(await session.openPath("/s/b.fountain")).toEqual({ state: "cancelled" });
    fake.answers.discard.push(true);
    expect(await session.openPath("/s/gone.fountain")).toEqual({ state: "failed", message: "\u201cgone.fountain\u201d could not be found." });
  });

  it("edits made while a save runs keep the document dirty", async () => {
    const { session, fake, state, type } = await bootWithPilot("A\n");
    type("A\nB\n");
    const gate = fake.hold("save");
    const saving = session.save();
    await settle();
    type("A\nB\nC\n");
    gate.release();
    await saving;
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("A\nB\n");
    expect(state()).toMatchObject({ savedValue: "A\nB\n", isDirty: true });
  });
});

describe("autosave", () => {
  it("saves 4,000 ms after the last keystroke, a keystroke restarting the wait; the copy meanwhile goes once saved", async () => {
    const { fake, state, type } = await bootWithPilot("A\n");
    type("A\nB");
    await vi.advanceTimersByTimeAsync(3_000);
    type("A\nBC");
    // A crash before the autosave must not lose the line: it is copied once the typing pauses.
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.recovery).toMatchObject({ contents: "A\nBC", path: "/s/pilot.fountain", name: "pilot.fountain", baseSize: 2 });
    await vi.advanceTimersByTimeAsync(2_999);
    expect(fake.callsOf("save")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf("save")).toEqual([
      ["/s/pilot.fountain", "A\nBC", { expected: expect.objectContaining({ modifiedMs: expect.any(Number), size: 2 }), overwriteChanged: false }],
    ]);
    expect(state().isDirty).toBe(false);
    expect(fake.recovery).toBeNull(); // saved: the copy is gone
    await vi.advanceTimersByTimeAsync(30_000);
    expect(fake.callsOf("writeRecovery")).toHaveLength(2); // 1 s after each of the two keys
    expect(fake.callsOf("save")).toHaveLength(1);
  });

  it("a cursor move is no change: it neither restarts the wait nor counts as an edit", async () => {
    const { session, fake, state, type } = await bootWithPilot("A\n");
    type("A\nB");
    await vi.advanceTimersByTimeAsync(3_000);
    session.handleDocumentChange(state().documentValue, 1);
    session.handleDocumentChange(["A", "B"].join("\n"), 2); // the same text in a new string
    expect(state()).toMatchObject({ isDirty: true, cursorPosition: 2 });
    await vi.advanceTimersByTimeAsync(999);
    expect(fake.callsOf("save")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf("save").map((args) => args[1])).toEqual(["A\nB"]);
    session.handleDocumentChange("A\nC", 3); // same length, other text
    expect(state().isDirty).toBe(true);
    session.handleDocumentChange(["A", "B"].join("\n"), 0);
    expect(state().isDirty).toBe(false);
  });

  it("does nothing for a script without a file", async () => {
    const { fake, type } = await boot();
    type("new");
    await vi.advanceTimersByTimeAsync(20_000);
    expect(fake.callsOf("save")).toEqual([]);
    expect(fake.callsOf("saveAs")).toEqual([]);
  });

  it("retries a failed autosave 4,000 ms after it ended and copies the text meanwhile", async () => {
    const { fake, state, type } = await bootWithPilot("A\n");
    fake.failNext("save", "Couldn't save \u201cpilot.fountain\u201d: the disk is full.");
    type("A\nB");
    await vi.advanceTimersByTimeAsync(4_000);
    expect(state().saveState).toEqual({ kind: "error", message: "Couldn't save \u201cpilot.fountain\u201d: the disk is full." });
    expect(state().lastError).toBeNull();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.recovery).toMatchObject({ contents: "A\nB", path: "/s/pilot.fountain", name: "pilot.fountain" });
    await vi.advanceTimersByTimeAsync(2_999);
    expect(fake.callsOf("save")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf("save")).toHaveLength(2);
    expect(state()).toMatchObject({ isDirty: false, saveState: { kind: "saved" } });
    expect(fake.recovery).toBeNull(); // clean again: the copy is gone
  });

  it.each([
    ["Save", (s: DocumentSessionController) => s.save(), "save"],
    ["Save As", (s: DocumentSessionController) => s.saveAs(), "saveAs"],
  ] as const)("a failed %s is a failed save, not a failed autosave, and is told in a notice", async (_label, run, method) => {
    const { fake, session, state, type } = await bootWithPilot("A\n");
    const message = "This drive is read-only, so \u201cpilot.fountain\u201d wasn't saved. Choose another folder with Save As.";
    fake.failNext(method, message);
    type("A\nB");
    await run(session);
    expect(state().saveState).toEqual({ kind: "error", message, during: "save" });
    expect(autosaveText(autosaveStatus(state().file, state().isDirty, state().saveState))).toBe(`Script save failed: ${message}`);
    expect(state().lastError?.message).toBe(message);
  });

  // The autosave that follows the writer's failed Save fails for the same reason; what the title bar
  // shows stays the writer's own Save failure. One failing for another reason is an autosave failure.
  it.each([
    ["the same reason", "The disk is full.", "The disk is full.", "Script save failed: The disk is full."],
    ["another reason", "The disk is full.", "The folder is gone.", "Script autosave failed: The folder is gone."],
  ])("an autosave after a failed Save, failing for %s", async (_label, first, second, shown) => {
    const { fake, session, state, type } = await bootWithPilot("A\n");
    fake.failNext("save", first);
    fake.failNext("save", second);
    type("A\nB");
    await session.save();
    for (let waited = 0; fake.callsOf("save").length < 2 && waited < LONGEST_WAIT_MS; waited += 100) {
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(fake.callsOf("save")).toHaveLength(2);
    expect(autosaveText(autosaveStatus(state().file, state().isDirty, state().saveState))).toBe(shown);
  });

  it("an autosave of a text past the size limit keeps the writer's refused Save shown", async () => {
    const { session, state, type } = await bootWithPilot("A\n");
    const refused = tooLargeToSaveMessage("pilot.fountain");
    type("A\n" + "b".repeat(SCRIPT_SIZE_LIMIT_BYTES));
    await session.save();
    await vi.advanceTimersByTimeAsync(LONGEST_WAIT_MS);
    expect(state().saveState).toEqual({ kind: "error", message: refused, during: "save" });
  });

  it("a text past the script size limit is not sent: the file stays, the text stays and is copied", async () => {
    const { session, fake, state, type } = await bootWithPilot("A\n");
    const refused = tooLargeToSaveMessage("pilot.fountain");
    const over = "A\n" + "b".repeat(SCRIPT_SIZE_LIMIT_BYTES - 1);
    type(over);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(state().saveState).toEqual({ kind: "error", message: refused });
    expect(state().lastError).toBeNull(); // an autosave says so in the title bar only
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.recovery?.contents).toBe(over);

    // Asked for, Save and Save As say so in a notice; neither sends the text nor opens a dialog.
    await session.save();
    expect(state().lastError?.message).toBe(refused);
    await session.saveAs();
    expect(state().lastError?.message).toBe(refused);
    expect(fake.callsOf("save")).toEqual([]);
    expect(fake.callsOf("saveAs")).toEqual([]);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("A\n");
    expect(state().documentValue).toBe(over);

    // Cut back to the limit, it saves.
    type(over.slice(0, SCRIPT_SIZE_LIMIT_BYTES));
    await session.save();
    expect(state()).toMatchObject({ isDirty: false, saveState: { kind: "saved" } });
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toHaveLength(SCRIPT_SIZE_LIMIT_BYTES);
  });

  it("queues only one further autosave while a slow save runs", async () => {
    const { fake, type } = await bootWithPilot("A\n");
    const gate = fake.hold("save");
    type("A1");
    await vi.advanceTimersByTimeAsync(4_000); // first autosave starts and hangs
    type("A12");
    await vi.advanceTimersByTimeAsync(4_000); // queued
    type("A123");
    await vi.advanceTimersByTimeAsync(4_000); // already queued: nothing more
    gate.release();
    await settle();
    expect(fake.callsOf("save").map((c) => c[1])).toEqual(["A1", "A123"]);
  });
});

describe("changed on disk", () => {
  it("Keep both for now keeps their file and writes mine beside it, holds autosave and takes copies; Replace with mine writes it", async () => {
    const { session, fake, state, type } = await bootWithPilot("A\n");
    fake.putFile("/s/pilot.fountain", "THEIRS\n");
    type("MINE\n");
    fake.answers.overwrite.push(false);
    await session.save();
    expect(fake.questions).toEqual([{ method: "confirmOverwriteChanged", subject: "pilot.fountain" }]);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("THEIRS\n");
    expect(fake.disk.get("/s/pilot 2.fountain")?.contents).toBe("MINE\n");
    expect(state().lastError).toMatchObject({ kind: "info", message: keptBothMessage("pilot 2.fountain", "pilot.fountain") });
    expect(state().recent.map((r) => r.name)).toContain("pilot 2.fountain");
    // The writer's own Save was held back: the title bar says so, not that an autosave failed.
    expect(state().saveState).toEqual({ kind: "error", message: CHANGED_ON_DISK_MESSAGE, during: "save" });
    expect(autosaveText(autosaveStatus(state().file, state().isDirty, state().saveState))).toBe(
      `Script save failed: ${CHANGED_ON_DISK_MESSAGE}`,
    );

    type("MINE\nMORE\n");
    await vi.advanceTimersByTimeAsync(20_000);
    expect(fake.callsOf("save")).toHaveLength(1); // no autosave while held
    expect(fake.recovery).toMatchObject({ contents: "MINE\nMORE\n", path: "/s/pilot.fountain" });

    fake.answers.overwrite.push(true);
    await session.save();
    expect(fake.questions).toHaveLength(2);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("MINE\nMORE\n");
    expect(state()).toMatchObject({ isDirty: false, changedOnDiskHold: false, saveState: { kind: "saved" } });
    expect(fake.recovery).toBeNull();
  });

  it("Keep both for now that cannot write the copy says so and keeps the text unsaved", async () => {
    const { session, fake, state, type } = await bootWithPilot("A\n");
    fake.putFile("/s/pilot.fountain", "THEIRS\n");
    type("MINE\n");
    fake.answers.overwrite.push(false);
    fake.failNext("saveCopy", "QuillFrame Writer can't save here. Choose another folder with Save As.");
    await session.save();
    expect(state().lastError?.message).toBe(
      `${KEEP_BOTH_FAILED} QuillFrame Writer can't save here. Choose another folder with Save As.`,
    );
    expect(state().lastError?.kind).toBeUndefined();
    expect(state()).toMatchObject({ documentValue: "MINE\n", isDirty: true, changedOnDiskHold: true });
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("THEIRS\n");
  });

  it("an autosave never overwrites a changed file and never asks", async () => {
    const { fake, state, type } = await bootWithPilot("A\n");
    fake.putFile("/s/pilot.fountain", "THEIRS\n");
    type("MINE\n");
    await vi.advanceTimersByTimeAsync(4_000);
    expect(fake.questions).toEqual([]);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("THEIRS\n");
    expect(state()).toMatchObject({ changedOnDiskHold: true, saveState: { kind: "error", message: CHANGED_ON_DISK_MESSAGE } });
  });

  it.each([
    ["clean: reloads silently", false, { documentValue: "THEIRS\n", isDirty: false, loadRevision: 2, changedOnDiskHold: false }],
    ["dirty: keeps the text and holds", true, { documentValue: "MINE\n", loadRevision: 1, changedOnDiskHold: true }],
  ])("window focus after an outside change, %s", async (_label, dirty, expected) => {
    const { fake, state, type, focus } = await bootWithPilot("A\n");
    if (dirty) type("MINE\n");
    fake.putFile("/s/pilot.fountain", "THEIRS\n");
    await focus();
    expect(state()).toMatchObject(expected);
    expect(fake.questions).toEqual([]);
  });

  // Another program appends a line and puts the old time back (cp -p, rsync -t, touch -r): the size and
  // the content tell what the time cannot, for a save of a clean or a dirty script and for the focus check.
  const APPENDED = "A\nANOTHER PROGRAM WROTE THIS.\n";
  it.each([
    ["clean", false],
    ["dirty", true],
  ])("a line added under the old time: Save of a %s script asks first", async (_label, dirty) => {
    const { session, fake, state, type } = await bootWithPilot("A\n");
    if (dirty) type("A\nMINE\n");
    fake.putFile("/s/pilot.fountain", APPENDED, { keepTime: true });
    fake.answers.overwrite.push(false);
    await session.save();
    expect(fake.questions).toEqual([{ method: "confirmOverwriteChanged", subject: "pilot.fountain" }]);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe(APPENDED);
    expect(state()).toMatchObject({ changedOnDiskHold: true, saveState: { kind: "error", message: CHANGED_ON_DISK_MESSAGE } });
  });

  it.each([
    ["the same length, other words", "B\n", { documentValue: "B\n", loadRevision: 2 }],
    ["a line appended", APPENDED, { documentValue: APPENDED, loadRevision: 2 }],
    ["the same bytes written again", "A\n", { documentValue: "A\n", loadRevision: 1 }],
  ])("window focus after an outside change that kept the time: %s", async (_label, theirs, expected) => {
    const { fake, state, focus } = await bootWithPilot("A\n");
    fake.putFile("/s/pilot.fountain", theirs, { keepTime: true });
    await focus();
    expect(state()).toMatchObject({ ...expected, isDirty: false, changedOnDiskHold: false });
  });

  it("after Replace with mine, the next save and focus see the file as written (its new stamp)", async () => {
    const { session, fake, state, type, focus } = await bootWithPilot("A\n");
    fake.putFile("/s/pilot.fountain", APPENDED, { keepTime: true });
    type("A\nMINE\n");
    fake.answers.overwrite.push(true);
    await session.save();
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("A\nMINE\n");
    await focus();
    await session.save();
    expect(fake.questions).toHaveLength(1);
    expect(state()).toMatchObject({ isDirty: false, changedOnDiskHold: false, loadRevision: 1, saveState: { kind: "saved" } });
  });

  it("window focus without an outside change does nothing", async () => {
    const { fake, state, focus } = await bootWithPilot("A\n");
    await focus();
    expect(fake.callsOf("openRecent")).toEqual([]);
    expect(state().loadRevision).toBe(1);
  });
});

describe("recovery copies", () => {
  it("a new script is copied once the typing pauses 1,000 ms, however soon after the last copy; back to empty deletes it", async () => {
    const { fake, type } = await boot();
    type("F");
    await vi.advanceTimersByTimeAsync(999);
    expect(fake.callsOf("writeRecovery")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.recovery).toEqual({ contents: "F", path: null, name: null, baseModifiedMs: null, savedAtMs: Date.now() });

    type("FA"); // right after the first copy: the next pause copies it all the same
    await vi.advanceTimersByTimeAsync(999);
    expect(fake.callsOf("writeRecovery")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.recovery?.contents).toBe("FA");

    await vi.advanceTimersByTimeAsync(10_000);
    type("FAD"); // long after the last copy: 1,000 ms
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.callsOf("writeRecovery")).toHaveLength(3);

    type("");
    await settle();
    expect(fake.callsOf("clearRecovery")).toHaveLength(1);
    expect(fake.recovery).toBeNull();
  });

  it("a failed copy is logged and the writer is told once, until a copy is written again", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { fake, state, type } = await boot();
    const tooLarge = "The script is too large for a recovery copy; the previous copy is kept.";
    fake.failNext("writeRecovery", tooLarge);
    type("F");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(warn).toHaveBeenCalledWith("desktop: recovery copy failed", tooLarge);
    expect(state().lastError?.message).toBe(`${RECOVERY_COPY_FAILED} ${tooLarge}`);
    expect(state().isDirty).toBe(true);
    const told = state().lastError?.id;

    // The same failure again while the writer types on: logged, not shown a second time.
    fake.failNext("writeRecovery", tooLarge);
    type("FA");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(warn).toHaveBeenCalledTimes(2);
    expect(state().lastError?.id).toBe(told);

    // A good copy, then a new failure: told again.
    type("FAD");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(fake.recovery?.contents).toBe("FAD");
    fake.failNext("writeRecovery", "No space left on device (os error 28)");
    type("FADE");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(state().lastError?.message).toBe(`${RECOVERY_COPY_FAILED} No space left on device (os error 28)`);
    expect(state().lastError?.id).not.toBe(told);
  });

  it("the notice that a copy failed goes once a copy is written, and another error's notice stays", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { fake, session, state, type } = await boot();
    fake.failNext("writeRecovery", "No space left on device (os error 28)");
    type("F");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(state().lastError?.message).toBe(`${RECOVERY_COPY_FAILED} No space left on device (os error 28)`);
    type("FA"); // room again
    await vi.advanceTimersByTimeAsync(5_000);
    expect(fake.recovery?.contents).toBe("FA");
    expect(state().lastError).toBeNull();

    fake.failNext("writeRecovery", "No space left on device (os error 28)");
    type("FAD");
    await vi.advanceTimersByTimeAsync(5_000);
    fake.answers.discard.push(true);
    fake.failNext("openWithDialog", "Couldn't open \u201cx.fountain\u201d.");
    await session.open().catch(() => undefined);
    const other = state().lastError;
    expect(other?.message).toContain("Couldn't open");
    type("FADE");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(fake.recovery?.contents).toBe("FADE");
    expect(state().lastError).toEqual(other);
  });

  it("keepTextSafe copies unsaved changes at once, and nothing when all is saved", async () => {
    const { fake, session, type } = await boot();
    await session.keepTextSafe();
    expect(fake.callsOf("writeRecovery")).toHaveLength(0);
    type("FADE IN:");
    await session.keepTextSafe();
    expect(fake.callsOf("writeRecovery")).toHaveLength(1);
    expect(fake.recovery?.contents).toBe("FADE IN:");
  });
});

describe("steady typing without a pause", () => {
  /**
   * Types one line every `everyMs` for `forMs` and, before each key, checks what is kept on disk:
   * no key typed longer than the longest wait ago may be missing from it. Then the typing stops and
   * the usual delay after the last key brings the rest.
   */
  async function typeSteadily(
    env: Awaited<ReturnType<typeof boot>>,
    kept: () => string | undefined,
    { everyMs, forMs, start, longest = LONGEST_WAIT_MS }: { everyMs: number; forMs: number; start: string; longest?: number },
  ) {
    const typedAt: { at: number; text: string }[] = [];
    let text = start;
    const begin = Date.now();
    while (Date.now() - begin < forMs) {
      const onDisk = kept() ?? "";
      const missing = typedAt.filter((key) => !onDisk.startsWith(key.text));
      if (missing.length > 0) expect(Date.now() - missing[0].at).toBeLessThanOrEqual(longest);
      text += `line ${typedAt.length}\n`;
      typedAt.push({ at: Date.now(), text });
      env.type(text);
      await vi.advanceTimersByTimeAsync(everyMs);
    }
    return text;
  }

  it("an open script typed into every 2 s is autosaved at least every 10 s, and 4 s after the last key", async () => {
    const env = await bootWithPilot("A\n");
    const disk = () => env.fake.disk.get("/s/pilot.fountain")?.contents;
    const text = await typeSteadily(env, disk, { everyMs: 2_000, forMs: 25_000, start: "A\n" });
    expect(env.fake.callsOf("save")).toHaveLength(2); // at 10 s and 20 s
    // Between the autosaves, a copy for recovery at least every 5 s: 1 s after each key.
    expect(env.fake.callsOf("writeRecovery").length).toBeGreaterThanOrEqual(10);
    await vi.advanceTimersByTimeAsync(4_000 - 2_000 - 1);
    expect(disk()).not.toBe(text);
    await vi.advanceTimersByTimeAsync(1);
    expect(disk()).toBe(text);
    expect(env.state().isDirty).toBe(false);
  });

  it("a new script typed into every 0.7 s is copied at least every 5 s, and 1 s after the last key", async () => {
    const env = await boot();
    const copy = () => env.fake.recovery?.contents;
    const text = await typeSteadily(env, copy, { everyMs: 700, forMs: 25_000, start: "", longest: RECOVERY_INTERVAL_MS });
    expect(env.fake.callsOf("writeRecovery")).toHaveLength(4); // at 5, 10.6, 16.2 and 21.8 s
    await vi.advanceTimersByTimeAsync(1_000 - 700 - 1);
    expect(copy()).not.toBe(text);
    await vi.advanceTimersByTimeAsync(1);
    expect(copy()).toBe(text);
  });

  it("failing autosaves while typing are tried again at the usual pace, not at once, with copies meanwhile", async () => {
    const env = await bootWithPilot("A\n");
    for (let i = 0; i < 3; i++) env.fake.failNext("save", "Couldn't save \u201cpilot.fountain\u201d: the disk is full.");
    // Texts only grow here: the longer of the file and the copy is what a restart would offer.
    const kept = () =>
      [env.fake.recovery?.contents ?? "", env.fake.disk.get("/s/pilot.fountain")?.contents ?? ""].sort(
        (a, b) => b.length - a.length,
      )[0];
    await typeSteadily(env, kept, { everyMs: 1_000, forMs: 30_000, start: "A\n" });
    const saves = env.fake.callsOf("save").length;
    expect(saves).toBeGreaterThanOrEqual(3);
    expect(saves).toBeLessThanOrEqual(4);
  });
});

describe("recovery copies of large scripts and of several windows", () => {
  // A copy of a large script takes a while to write; the keys typed meanwhile never start it over, and
  // never send a second one beside it: the next copy follows once the first has been written, with the
  // text as it is then.
  it("the pause counts from when the editor made the change, not from when the text reached the session", async () => {
    const { session, fake } = await boot();
    // The editor spent 600 ms on a change to a long script before handing its text over.
    session.handleDocumentChange("A", 1, Date.now() - 600);
    await vi.advanceTimersByTimeAsync(399);
    expect(fake.callsOf("writeRecovery")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.recovery?.contents).toBe("A");
    // A change handed over later than the pause is copied at once; one without a time waits the whole pause.
    session.handleDocumentChange("AB", 2, Date.now() - 5_000);
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.recovery?.contents).toBe("AB");
    session.handleDocumentChange("ABC", 3);
    await vi.advanceTimersByTimeAsync(999);
    expect(fake.recovery?.contents).toBe("AB");
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.recovery?.contents).toBe("ABC");
  });

  it("a copy asked for while one is being written follows it, once, with the latest text", async () => {
    const { fake, type } = await boot();
    const gate = fake.hold("writeRecovery");
    type("A");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.callsOf("writeRecovery")).toHaveLength(1);
    for (const text of ["AB", "ABC", "ABCD"]) {
      type(text);
      await vi.advanceTimersByTimeAsync(3_000);
    }
    expect(fake.callsOf("writeRecovery")).toHaveLength(1); // still the first one, not restarted
    gate.release();
    await settle();
    expect(fake.callsOf("writeRecovery")).toHaveLength(2);
    expect(fake.recovery?.contents).toBe("ABCD");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fake.callsOf("writeRecovery")).toHaveLength(2);
  });

  // A long script's parse holds the page for seconds: the copy of a change is taken and answered
  // before it, so the copy is on disk about a second after the pause, however long the parse.
  it("the page's long tasks wait while a copy is due or being written, and run once it is answered", async () => {
    const holds = new LongTaskHolds();
    const { fake, type } = await boot(undefined, holds);
    const gate = fake.hold("writeRecovery");
    type("A");
    const parse = vi.fn();
    holds.whenFree(parse);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.callsOf("writeRecovery")).toHaveLength(1);
    type("AB"); // typed while the copy is written: the next copy is due too
    gate.release();
    await settle();
    expect(parse).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.callsOf("writeRecovery")).toHaveLength(2);
    expect(fake.recovery?.contents).toBe("AB");
    expect(parse).toHaveBeenCalledTimes(1);
  });

  // Two windows (or two programs) over one data folder: each script has its own copy, and what one
  // window does to its copy leaves the other's alone.
  it("each window keeps its own copy; clearing one leaves the other's", async () => {
    const first = await boot((f) => f.putFile("/s/pilot.fountain", "PILOT\n"));
    const editor = fakeEditor();
    const second = new DocumentSessionController(first.fake.commands, editor.ref, new EventTarget() as unknown as Window);
    editor.bind(second.handleDocumentChange);
    const detach = second.attach();
    await settle();
    first.type("ONE");
    second.handleDocumentChange("TWO", 3);
    await vi.advanceTimersByTimeAsync(1_000);
    expect([...first.fake.copies.values()].map((c) => c.contents).sort()).toEqual(["ONE", "TWO"]);

    first.type(""); // back to clean: only the first window's copy goes
    await settle();
    expect([...first.fake.copies.values()].map((c) => c.contents)).toEqual(["TWO"]);
    first.type("ONE AGAIN");
    await vi.advanceTimersByTimeAsync(1_000);
    first.fake.answers.discard.push(true);
    expect(await first.session.confirmClose()).toBe(true);
    expect([...first.fake.copies.values()].map((c) => c.contents)).toEqual(["TWO"]);
    detach();
  });
});

describe("start: recovery offer and last script", () => {
  const copyOfPilot = { contents: "RECOVERED\n", path: "/s/pilot.fountain", name: "pilot.fountain", baseModifiedMs: 1_234, savedAtMs: 5 };

  it("Recover opens the file and shows the recovered text as unsaved, with the file's old time", async () => {
    const { state, fake } = await boot((f) => {
      f.putFile("/s/pilot.fountain", "ON DISK\n");
      f.recovery = copyOfPilot;
      f.lastScript = "/s/other.fountain";
      f.answers.recover.push(true);
    });
    expect(state()).toMatchObject({
      documentValue: "RECOVERED\n",
      savedValue: "ON DISK\n",
      isDirty: true,
      file: { path: "/s/pilot.fountain", modifiedMs: 1_234 },
      launch: null,
      ready: true,
    });
    expect(fake.callsOf("reopenLast")).toEqual([]);
    expect(fake.recovery).toEqual(copyOfPilot); // kept until the text is safe
  });

  it("each copy is offered, the most recent first; the first recovered fills the window and the rest wait", async () => {
    const older = { ...copyOfPilot, contents: "OLDER\n", savedAtMs: 1 };
    const newer = { contents: "NEWER\n", path: null, name: null, baseModifiedMs: null, savedAtMs: 2 };
    const third = { contents: "THIRD\n", path: "/s/third.fountain", name: "third.fountain", baseModifiedMs: null, savedAtMs: 0 };
    const { state, fake } = await boot((f) => {
      f.putFile("/s/pilot.fountain", "ON DISK\n");
      f.copies.set("script-/s/third.fountain", third);
      f.copies.set("script-/s/pilot.fountain", older);
      f.copies.set("new-other", newer);
      f.answers.recover.push(false, true);
    });
    expect(fake.questions.map((q) => q.subject)).toEqual(["NEWER\n", "OLDER\n"]);
    expect(state()).toMatchObject({ documentValue: "OLDER\n", file: { path: "/s/pilot.fountain" }, isDirty: true });
    expect([...fake.copies.keys()].sort()).toEqual(["script-/s/pilot.fountain", "script-/s/third.fountain"]);
  });

  it("the earlier version's single copy is offered, and once recovered the window's own copy takes its place", async () => {
    const { fake, type } = await boot((f) => {
      f.putFile("/s/pilot.fountain", "ON DISK\n");
      f.recovery = copyOfPilot;
      f.answers.recover.push(true);
    });
    expect([...fake.copies.keys()]).toEqual(["recovery"]); // kept until this window has its own copy
    type("RECOVERED\nMORE\n");
    await vi.advanceTimersByTimeAsync(1_000);
    expect([...fake.copies.keys()]).toEqual(["script-/s/pilot.fountain"]);
    expect(fake.recovery?.contents).toBe("RECOVERED\nMORE\n");
  });

  it("Discard deletes the copy and reopens the last script", async () => {
    const { state, fake } = await boot((f) => {
      f.putFile("/s/other.fountain", "OTHER\n");
      f.recovery = copyOfPilot;
      f.lastScript = "/s/other.fountain";
      f.answers.recover.push(false);
    });
    expect(fake.recovery).toBeNull();
    expect(state()).toMatchObject({ documentValue: "OTHER\n", isDirty: false, launch: { kind: "reopened", path: "/s/other.fountain", revision: 1 } });
  });

  it("a copy whose file is gone is recovered as a new script", async () => {
    const { state } = await boot((f) => {
      f.recovery = copyOfPilot;
      f.answers.recover.push(true);
    });
    expect(state()).toMatchObject({ documentValue: "RECOVERED\n", file: null, isDirty: true });
  });

  it("a recovered script is not autosaved over its file, and its copy stays", async () => {
    const { fake } = await boot((f) => {
      f.recovery = { ...copyOfPilot, baseModifiedMs: null };
      f.putFile("/s/pilot.fountain", "ON DISK\n");
      f.answers.recover.push(true);
    });
    // Neither the hold on a recovered text nor the recorded time (0, not the disk's) lets an autosave write.
    await vi.advanceTimersByTimeAsync(4_000);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("ON DISK\n");
    expect(fake.recovery?.contents).toBe("RECOVERED\n");
  });

  // After a crash with a copy of a saved script, the recovered text waits in the editor for the writer's
  // Save: nothing writes the file before that. The copy kept the file's whole stamp, so a file another
  // program rewrote at the same size under the same time is still asked about.
  it.each([
    ["the file as the copy found it", "ON DISK\n", false],
    ["the file rewritten at the same size under the same time", "THEIRS!\n", true],
  ])("Recover of a saved script: nothing is written until Save; %s", async (_label, later, asked) => {
    const { session, state, fake } = await boot((f) => {
      const base = f.putFile("/s/pilot.fountain", "ON DISK\n");
      f.recovery = {
        ...copyOfPilot,
        baseModifiedMs: base.modifiedMs,
        baseSize: 8,
        baseSha256: "digest:ON DISK\n",
      };
      f.putFile("/s/pilot.fountain", later, { keepTime: true });
      f.answers.recover.push(true);
    });
    expect(state()).toMatchObject({ documentValue: "RECOVERED\n", isDirty: true, file: { size: 8, sha256: "digest:ON DISK\n" } });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(fake.callsOf("save")).toEqual([]);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe(later);
    expect(fake.recovery?.contents).toBe("RECOVERED\n");

    if (asked) fake.answers.overwrite.push(true);
    await session.save();
    expect(fake.questions.filter((q) => q.method === "confirmOverwriteChanged")).toHaveLength(asked ? 1 : 0);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("RECOVERED\n");
    expect(state()).toMatchObject({ isDirty: false, recoveredHold: false });
    expect(fake.recovery).toBeNull();
    // Saved by the writer, the script is autosaved as usual again.
    session.handleDocumentChange("RECOVERED\nMORE\n", 15);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("RECOVERED\nMORE\n");
  });

  it("a copy that holds just what its file holds (saved before the copy was removed) is no offer", async () => {
    const { state, fake } = await boot((f) => {
      f.putFile("/s/pilot.fountain", "RECOVERED\n");
      f.recovery = copyOfPilot;
      f.lastScript = "/s/pilot.fountain";
    });
    expect(fake.questions).toEqual([]);
    expect(fake.recovery).toBeNull();
    expect(state()).toMatchObject({ documentValue: "RECOVERED\n", isDirty: false, launch: { kind: "reopened" } });
  });

  it("reopens the last script without a question and records nothing new", async () => {
    const { state, fake } = await boot((f) => {
      f.putFile("/s/pilot.fountain", "PILOT\n");
      f.lastScript = "/s/pilot.fountain";
    });
    expect(fake.questions).toEqual([]);
    expect(state()).toMatchObject({ documentValue: "PILOT\n", file: { name: "pilot.fountain" }, launch: { kind: "reopened" } });
    expect(fake.callsOf("setLastScript")).toEqual([["/s/pilot.fountain"]]);
  });

  it.each([
    ["missing", { kind: "missing", path: "/s/x.fountain", name: "x.fountain" }],
    ["unreachable", { kind: "unreachable", path: "/s/x.fountain", name: "x.fountain" }],
    ["unreadable", { kind: "unreadable", path: "/s/x.fountain", name: "x.fountain", message: "You don't have permission to open \u201cx.fountain\u201d." }],
  ] as const)("a last script that is %s becomes the launch notice", async (_label, answer) => {
    const { state } = await boot((f) => (f.reopenLastAnswer = answer));
    expect(state()).toMatchObject({ launch: answer, file: null, ready: true });
  });

  it.each([
    ["Keep editing", false, "typed during the offer"],
    ["Discard changes", true, "RECOVERED\n"],
  ])("typing while the recovery offer is open asks before recovering: %s", async (_label, discard, text) => {
    const fake = createFakeFileCommands();
    fake.recovery = { ...copyOfPilot, path: null, name: null };
    fake.answers.recover.push(true);
    fake.answers.discard.push(discard);
    const gate = fake.hold("confirmRecover");
    const session = new DocumentSessionController(fake.commands, { current: null }, new EventTarget() as unknown as Window);
    session.attach();
    await settle();
    session.handleDocumentChange("typed during the offer", 22);
    gate.release();
    await settle();
    expect(fake.questions.map((q) => q.method)).toEqual(["confirmRecover", "confirmDiscard"]);
    expect(session.getSnapshot()).toMatchObject({ documentValue: text, ready: true });
  });

  it("does not reopen the last script when the writer typed during start", async () => {
    const fake = createFakeFileCommands();
    fake.putFile("/s/pilot.fountain", "PILOT\n");
    fake.lastScript = "/s/pilot.fountain";
    const gate = fake.hold("reopenLast");
    const session = new DocumentSessionController(fake.commands, { current: null }, new EventTarget() as unknown as Window);
    session.attach();
    await settle();
    session.handleDocumentChange("early words", 11);
    gate.release();
    await settle();
    expect(session.getSnapshot()).toMatchObject({ documentValue: "early words", file: null, launch: null, ready: true });
  });
});

describe("last-script record", () => {
  it("follows the open file and is set to null by a new script", async () => {
    const { session, fake, state } = await bootWithPilot();
    fake.answers.discard.push(true);
    await session.newFile();
    expect(state()).toMatchObject({ file: null, documentValue: "", loadRevision: 2 });
    expect(fake.callsOf("setLastScript")).toEqual([[null]]);
  });
});

describe("confirmClose", () => {
  it("waits for a running autosave and asks nothing when it made the script clean", async () => {
    const { session, fake, type } = await bootWithPilot("A\n");
    const gate = fake.hold("save");
    type("AB");
    await vi.advanceTimersByTimeAsync(4_000);
    let answer: boolean | undefined;
    void session.confirmClose().then((a) => (answer = a));
    await settle();
    expect(answer).toBeUndefined();
    gate.release();
    await settle();
    expect(answer).toBe(true);
    expect(fake.questions).toEqual([]);
  });

  it.each([
    ["Keep editing", false, false, "F"],
    ["Discard changes", true, true, null],
  ])("with unsaved changes, %s", async (_label, discard, expected, copyAfter) => {
    const { session, fake, type } = await boot();
    type("F");
    await vi.advanceTimersByTimeAsync(1_000);
    fake.answers.discard.push(discard);
    expect(await session.confirmClose()).toBe(expected);
    expect(fake.questions).toEqual([{ method: "confirmDiscard", subject: DISCARD_QUESTION }]);
    expect(fake.recovery?.contents ?? null).toBe(copyAfter);
  });

  it("after Discard changes, a copy timer still pending writes nothing", async () => {
    const { session, fake, type } = await boot();
    type("F");
    fake.answers.discard.push(true);
    expect(await session.confirmClose()).toBe(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fake.callsOf("writeRecovery")).toEqual([]);
  });
});

describe("sync host operations", () => {
  it.each([
    ["another path", "/s/other.fountain", "A\n", false, "gone"],
    ["unsaved edits", "/s/pilot.fountain", "A\n", true, "changed"],
    ["a clean document", "/s/pilot.fountain", "A\n", false, "applied"],
  ] as const)("applyRemoteText with %s answers %s", async (_label, path, expected, dirty, result) => {
    const { session, fake, state, type } = await bootWithPilot("A\n");
    if (dirty) type("A\nmine");
    const before = state().documentValue;
    expect(await session.applyRemoteText(path, "REMOTE\n", expected)).toBe(result);
    if (result === "applied") {
      expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("REMOTE\n");
      expect(state().isDirty).toBe(false);
    } else {
      expect(state().documentValue).toBe(before);
    }
  });

  it("applyRemoteText with the changed-on-disk hold set puts the text in but answers unsaved", async () => {
    const { session, fake, state, focus, type } = await bootWithPilot("A\n");
    type("A\nx");
    fake.putFile("/s/pilot.fountain", "THEIRS\n");
    await focus();
    type("A\n"); // undo back to the saved text; the hold stays
    expect(await session.applyRemoteText("/s/pilot.fountain", "REMOTE\n", "A\n")).toBe("unsaved");
    expect(state()).toMatchObject({ documentValue: "REMOTE\n", isDirty: true });
  });

  it("openDraftFile opens the written file, keeps the writer's script when they keep editing, and reports failures", async () => {
    const { session, fake, state, type } = await boot();
    const write = (path: string) => async () => {
      const saved = fake.putFile(path, "DRAFT\n");
      return { path, name: path.slice(3), modifiedMs: saved.modifiedMs };
    };
    expect(await session.openDraftFile("DRAFT\n", write("/s/d1.fountain"))).toEqual({ state: "opened", path: "/s/d1.fountain" });
    expect(state()).toMatchObject({ documentValue: "DRAFT\n", isDirty: false });

    const slow = write("/s/d2.fountain");
    const opening = session.openDraftFile("DRAFT\n", async () => {
      type("typed meanwhile");
      return slow();
    });
    fake.answers.discard.push(false);
    expect(await opening).toEqual({ state: "kept", path: "/s/d2.fountain", name: "d2.fountain" });
    expect(state().documentValue).toBe("typed meanwhile");

    fake.answers.discard.push(true);
    expect(
      await session.openDraftFile("x", async () => {
        throw { kind: "storage", message: "Couldn't write the copy." };
      }),
    ).toEqual({ state: "failed", message: "Couldn't write the copy." });
  });

  it("saveForRestart answers whether the script is clean afterwards", async () => {
    const { session, fake, type } = await boot();
    type("new words");
    fake.answers.saveAs.push(null);
    expect(await session.saveForRestart()).toBe(false);
    fake.answers.saveAs.push("/s/new.fountain");
    expect(await session.saveForRestart()).toBe(true);
  });
});

describe("line endings", () => {
  const SCRIPT = "Title: \u201cPilot\u201d\n\nINT. KITCHEN \u2013 NIGHT  \n\nMAYA\n\tWhere is it?\n";
  const EDITED = "Title: \u201cPilot\u201d\n\nINT. KITCHEN \u2013 NIGHT  \n\nMAYA\n\tFound it.\n";
  const crlf = (text: string) => text.replace(/\n/g, "\r\n");

  const openings = {
    "the open dialog": async ({ session, fake }: Env) => {
      fake.answers.open.push("/s/pilot.fountain");
      await session.open();
    },
    "the recent list": ({ session }: Env) => session.openRecent("/s/pilot.fountain"),
    "a path": ({ session }: Env) => session.openPath("/s/pilot.fountain"),
    "reopening the last script": async () => undefined,
    "a draft file": async ({ session, fake }: Env) => {
      const contents = fake.disk.get("/s/pilot.fountain")!.contents;
      await session.openDraftFile(contents, async () => {
        const written = fake.putFile("/s/draft.fountain", contents);
        return { path: "/s/draft.fountain", name: "draft.fountain", modifiedMs: written.modifiedMs };
      });
    },
  };
  type Env = Awaited<ReturnType<typeof boot>>;

  it.each(Object.keys(openings))("a CRLF script opened through %s opens clean and is saved in CRLF after an edit", async (how) => {
    const env = await boot((f) => {
      f.putFile("/s/pilot.fountain", crlf(SCRIPT));
      if (how === "reopening the last script") f.lastScript = "/s/pilot.fountain";
    });
    await openings[how as keyof typeof openings](env);
    const { session, fake, state, type } = env;
    const path = state().file!.path;
    expect(state()).toMatchObject({ documentValue: SCRIPT, isDirty: false });

    type(EDITED);
    await session.save();
    expect(fake.disk.get(path)?.contents).toBe(crlf(EDITED));
    expect(state()).toMatchObject({ documentValue: EDITED, savedValue: EDITED, isDirty: false });

    type(SCRIPT); // back to the text on disk before: dirty again, nothing else
    fake.answers.saveAs.push("/s/copy.fountain");
    await session.saveAs();
    expect(fake.disk.get("/s/copy.fountain")?.contents).toBe(crlf(SCRIPT));
  });

  const same = (text: string) => text;
  it.each([
    ["CRLF stays CRLF", crlf(SCRIPT), crlf],
    ["LF stays LF", SCRIPT, same],
    ["mixed is saved as the editor gives it", "Title: \u201cPilot\u201d\r\n\nINT. KITCHEN \u2013 NIGHT  \r\n\r\nMAYA\n\tWhere is it?\r\n", same],
  ])("an edited script, %s, in Save, autosave and the recovery copy", async (_label, onDisk, style) => {
    const { session, fake, state, type } = await bootWithPilot(onDisk);
    type(EDITED);
    await session.save();
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe(style(EDITED));

    type(`${EDITED}\nFADE OUT.\n`);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(fake.callsOf("save")).toHaveLength(2);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe(style(`${EDITED}\nFADE OUT.\n`));

    // Another program writes the file: the held text is copied for recovery in the document's style.
    fake.putFile("/s/pilot.fountain", "THEIRS\n");
    type(`${EDITED}\nMORE\n`);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(state().changedOnDiskHold).toBe(true);
    expect(fake.recovery?.contents).toBe(style(`${EDITED}\nMORE\n`));
  });

  it("a CRLF script saved without edits is written unchanged, and Discard is never asked for it", async () => {
    const { session, fake, state } = await bootWithPilot(crlf(SCRIPT));
    await session.save();
    expect(fake.callsOf("save")).toEqual([["/s/pilot.fountain", crlf(SCRIPT), expect.anything()]]);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe(crlf(SCRIPT));
    await session.newFile();
    expect(fake.questions).toEqual([]);
    expect(state()).toMatchObject({ file: null, isDirty: false });

    // A new script is LF, whatever the script before it was.
    session.handleDocumentChange("A\nB\n");
    fake.answers.saveAs.push("/s/new.fountain");
    await session.saveAs();
    expect(fake.disk.get("/s/new.fountain")?.contents).toBe("A\nB\n");
  });

  it("the changed-on-disk check is not confused by the conversion", async () => {
    const { session, fake, state, type, focus } = await bootWithPilot(crlf(SCRIPT));
    type(EDITED);
    await session.save();
    await focus(); // our own write is no outside change
    expect(fake.callsOf("openRecent")).toEqual([]);
    expect(state()).toMatchObject({ changedOnDiskHold: false, isDirty: false, loadRevision: 1 });

    fake.putFile("/s/pilot.fountain", crlf("THEIRS\n"));
    await focus(); // clean: reloaded in the editor's form and still clean
    expect(state()).toMatchObject({ documentValue: "THEIRS\n", isDirty: false, changedOnDiskHold: false, loadRevision: 2 });
    type("THEIRS\nMINE\n");
    await vi.advanceTimersByTimeAsync(4_000);
    expect(fake.questions).toEqual([]);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("THEIRS\r\nMINE\r\n");
  });

  it.each([
    ["for its file", "/s/pilot.fountain", { file: { path: "/s/pilot.fountain" }, savedValue: SCRIPT }],
    ["whose file is gone", "/s/gone.fountain", { file: null, savedValue: "" }],
  ])("a recovered CRLF copy %s stays CRLF", async (_label, path, expected) => {
    const { session, fake, state } = await boot((f) => {
      f.putFile("/s/pilot.fountain", crlf(SCRIPT));
      f.recovery = { contents: crlf(EDITED), path, name: path.slice(3), baseModifiedMs: null, savedAtMs: 5 };
      f.answers.recover.push(true);
    });
    expect(state()).toMatchObject({ documentValue: EDITED, isDirty: true, ...expected });
    fake.answers.overwrite.push(true);
    fake.answers.saveAs.push("/s/saved.fountain");
    await session.save();
    expect(state()).toMatchObject({ isDirty: false, file: { path: expected.file?.path ?? "/s/saved.fountain" } });
    expect(fake.disk.get(state().file!.path)?.contents).toBe(crlf(EDITED));
  });
});

describe("typing held for the editor while the script waits", () => {
  it("is copied for recovery at the cursor, asked about before closing, and its copy goes when it is let go", async () => {
    const { session, fake } = await bootWithPilot("INT. HOUSE - DAY\nEnd.\n");
    session.handleDocumentChange("INT. HOUSE - DAY\nEnd.\n", 17);
    expect(session.getSnapshot().isDirty).toBe(false);
    session.holdTyping("H");
    session.holdTyping("Held\nkeys");
    await vi.advanceTimersByTimeAsync(999);
    expect(fake.callsOf("writeRecovery")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.recovery?.contents).toBe("INT. HOUSE - DAY\nHeld\nkeysEnd.\n");
    expect(fake.recovery?.path).toBe("/s/pilot.fountain");

    fake.answers.discard.push(false);
    expect(await session.confirmClose()).toBe(false);
    expect(fake.questions).toEqual([{ method: "confirmDiscard", subject: DISCARD_QUESTION }]);
    expect(fake.recovery?.contents).toBe("INT. HOUSE - DAY\nHeld\nkeysEnd.\n");
    // Nothing held reaches a save by itself: the file keeps its text.
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fake.callsOf("save")).toEqual([]);

    // The writer lets the kept typing go: nothing is left unsaved, and the copy goes.
    session.holdTyping("");
    await settle();
    expect(fake.recovery).toBeNull();
    fake.questions.length = 0;
    expect(await session.confirmClose()).toBe(true);
    expect(fake.questions).toEqual([]);
  });

  it("keeps a restart for an update from going ahead, even once the text is saved", async () => {
    const { session, fake, type } = await bootWithPilot("A\n");
    type("AB\n");
    session.holdTyping("held");
    expect(await session.saveForRestart()).toBe(false);
    expect(fake.disk.get("/s/pilot.fountain")?.contents).toBe("AB\n");
    session.holdTyping("");
    expect(await session.saveForRestart()).toBe(true);
  });

  it("Discard changes at the question leaves no copy of it behind", async () => {
    const { session, fake } = await bootWithPilot("A\n");
    session.holdTyping("typed during wait");
    fake.answers.discard.push(true);
    expect(await session.confirmClose()).toBe(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fake.callsOf("writeRecovery")).toEqual([]);
  });
});
