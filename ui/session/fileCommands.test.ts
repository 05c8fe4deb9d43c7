import { describe, expect, it, vi } from "vitest";
import type { DesktopBridge } from "../desktop/bridge";
import {
  createDesktopFileCommands,
  createFileCommands,
  createStandaloneFileCommands,
  exportHeaders,
  STANDALONE_FILES_MESSAGE,
  type FileCommands,
} from "./fileCommands";

function fakeBridge(answer: unknown = null) {
  const bridge = {
    isDesktop: () => true,
    invoke: vi.fn(async () => answer),
    invokeRaw: vi.fn(async () => "pilot.pdf"),
    message: vi.fn(async () => false),
  };
  return { bridge: bridge as unknown as DesktopBridge, invoke: bridge.invoke, invokeRaw: bridge.invokeRaw, message: bridge.message };
}

const record = { contents: "X", path: null, name: null, baseModifiedMs: null, savedAtMs: 0 };

describe("desktop form", () => {
  it.each<[string, (c: FileCommands) => Promise<unknown>, string, Record<string, unknown> | undefined]>([
    ["openWithDialog", (c) => c.openWithDialog(), "open_file_dialog", undefined],
    ["openRecent", (c) => c.openRecent("/a.fountain"), "open_recent_file", { path: "/a.fountain" }],
    [
      "save",
      (c) => c.save("/a.fountain", "T", { expected: { modifiedMs: 7, size: 12, sha256: "ab" }, overwriteChanged: false }),
      "save_file",
      { path: "/a.fountain", contents: "T", expectedModifiedMs: 7, expectedSize: 12, expectedSha256: "ab", overwriteChanged: false },
    ],
    [
      "save with a time alone (a recovered file)",
      (c) => c.save("/a.fountain", "T", { expected: { modifiedMs: 7 }, overwriteChanged: true }),
      "save_file",
      { path: "/a.fountain", contents: "T", expectedModifiedMs: 7, expectedSize: null, expectedSha256: null, overwriteChanged: true },
    ],
    ["saveAs", (c) => c.saveAs("T", "Untitled.fountain"), "save_file_as", { contents: "T", suggestedName: "Untitled.fountain" }],
    ["recent", (c) => c.recent(), "recent_files", undefined],
    [
      "fileChanged",
      (c) => c.fileChanged("/a", { modifiedMs: 7, size: 12, sha256: null }),
      "file_changed",
      { path: "/a", expectedModifiedMs: 7, expectedSize: 12, expectedSha256: null },
    ],
    ["saveCopy", (c) => c.saveCopy("/s/a.fountain", "T"), "save_file_copy", { path: "/s/a.fountain", contents: "T" }],
    ["readRecovery", (c) => c.readRecovery(), "read_recovery", undefined],
    ["readRecovery of one copy", (c) => c.readRecovery("script-ab"), "read_recovery", { copyId: "script-ab" }],
    ["clearRecovery", (c) => c.clearRecovery(), "clear_recovery", undefined],
    ["clearRecovery of one copy", (c) => c.clearRecovery("new-w1"), "clear_recovery", { copyId: "new-w1" }],
    ["reopenLast", (c) => c.reopenLast(), "reopen_last_script", undefined],
    ["setLastScript(null)", (c) => c.setLastScript(null), "set_last_script", { path: null }],
  ])("%s calls %s", async (_label, call, command, args) => {
    const { bridge, invoke } = fakeBridge();
    await call(createDesktopFileCommands(bridge));
    expect(invoke).toHaveBeenCalledWith(command, ...(args === undefined ? [] : [args]));
  });

  // The text goes as the raw body, never escaped into JSON; the other fields, the window's id with them,
  // as JSON in one ASCII header.
  it.each([
    [{ ...record, contents: "INT. \u201cHOUSE\u201d\r\n\u0001", path: "/s/Caf\u00e9.fountain", name: "Caf\u00e9.fountain", baseModifiedMs: 3, savedAtMs: 9 }],
    [{ ...record, baseSize: 2, baseSha256: "ab" }],
  ])("writeRecovery sends the text as the raw body (%#)", async (copy) => {
    const { bridge, invokeRaw } = fakeBridge();
    invokeRaw.mockResolvedValueOnce({ copyId: "script-x" } as never);
    expect(await createDesktopFileCommands(bridge).writeRecovery(copy, "w1")).toEqual({ copyId: "script-x" });
    const [[command, body, headers]] = invokeRaw.mock.calls as unknown as [string, Uint8Array, Record<string, string>][];
    expect(command).toBe("write_recovery");
    expect(new TextDecoder().decode(body)).toBe(copy.contents);
    expect(headers["x-recovery-record"]).toMatch(/^[\x20-\x7e]*$/);
    const { contents, ...fields } = copy;
    expect(JSON.parse(decodeURIComponent(headers["x-recovery-record"]))).toEqual({ ...fields, untitledId: "w1" });
    expect(contents.length).toBeGreaterThan(0);
  });

  // With a base the native side keeps, only the change goes; a base it no longer has, or a change that
  // cannot go as JSON text, sends the whole text as before.
  it.each([
    ["a change", { stale: false, contents: "INT. HOUSE - DAY\nHi", sent: [[16, 16, "\nHi"]] }],
    ["a stale base", { stale: true, contents: "INT. HOUSE - DAY\nHi", sent: [[16, 16, "\nHi"]] }],
    ["half a surrogate pair typed", { stale: false, contents: "INT. HOUSE - DAY\ud800", sent: null }],
  ] as const)("writeRecovery over a base: %s", async (_label, { stale, contents, sent }) => {
    const { bridge, invoke, invokeRaw } = fakeBridge();
    invoke.mockResolvedValueOnce((stale ? { stale: true } : { copyId: "script-x", version: 8 }) as never);
    invokeRaw.mockResolvedValueOnce({ copyId: "script-x", version: 9 } as never);
    const copy = { ...record, contents, path: "/s/a.fountain" };
    const written = await createDesktopFileCommands(bridge).writeRecovery(copy, "w1", { version: 7, contents: "INT. HOUSE - DAY" });
    if (sent) {
      const { contents: _text, ...fields } = copy;
      expect(invoke).toHaveBeenCalledWith("write_recovery_changes", { ...fields, untitledId: "w1", changes: { base: 7, ranges: sent } });
    } else {
      expect(invoke).not.toHaveBeenCalled();
    }
    const whole = stale || !sent;
    expect((invokeRaw.mock.calls as unknown as [string, Uint8Array][]).map(([, body]) => new TextDecoder().decode(body))).toEqual(whole ? [new TextDecoder().decode(new TextEncoder().encode(contents))] : []);
    expect(written).toEqual({ copyId: "script-x", version: whole ? 9 : 8 });
  });

  it("passes a native refusal through unchanged", async () => {
    const { bridge, invoke } = fakeBridge();
    invoke.mockRejectedValueOnce("That file is not in your recent files.");
    await expect(createDesktopFileCommands(bridge).openRecent("/x")).rejects.toBe("That file is not in your recent files.");
  });

  it("sends an export as the raw body with its kind and percent-encoded name", async () => {
    const { bridge, invokeRaw } = fakeBridge();
    const bytes = new Uint8Array([1, 2]);
    await createDesktopFileCommands(bridge).saveExport(bytes, "pdf", "\u201cMy\u201d draft (2).pdf");
    expect(invokeRaw).toHaveBeenCalledWith("save_export", bytes, {
      "x-export-kind": "pdf",
      "x-export-name": "%E2%80%9CMy%E2%80%9D%20draft%20(2).pdf",
    });
    expect(exportHeaders("fdx", "a!~*'()b")["x-export-name"]).toBe("a!~*'()b");
  });

  it.each<[string, (c: FileCommands) => Promise<boolean>, string, object]>([
    [
      "confirmDiscard",
      (c) => c.confirmDiscard("This script has unsaved changes. Discard them and continue?"),
      "This script has unsaved changes. Discard them and continue?",
      { title: "Unsaved changes", kind: "warning", okLabel: "Discard changes", cancelLabel: "Keep editing" },
    ],
    [
      "confirmOverwriteChanged",
      (c) => c.confirmOverwriteChanged("pilot.fountain"),
      "\u201cpilot.fountain\u201d was changed by another program since you opened it. Replace it with your version?",
      { title: "File changed on disk", kind: "warning", okLabel: "Replace with mine", cancelLabel: "Keep both for now" },
    ],
  ])("%s asks the native question", async (_label, ask, text, options) => {
    const { bridge, message } = fakeBridge();
    message.mockResolvedValueOnce(true);
    expect(await ask(createDesktopFileCommands(bridge))).toBe(true);
    expect(message).toHaveBeenCalledWith(text, options);
  });

  it.each([
    ["Recover", false, true],
    ["closed without a button (Escape)", false, true],
    ["Discard", true, false],
  ])("the recovery offer answered %s recovers: %s", async (_label, nativeAnswer, recovers) => {
    const { bridge, message } = fakeBridge();
    message.mockResolvedValueOnce(nativeAnswer);
    expect(await createDesktopFileCommands(bridge).confirmRecover(record)).toBe(recovers);
    expect(message).toHaveBeenCalledWith(expect.stringContaining("a new script"), {
      title: "Recover unsaved changes",
      kind: "info",
      okLabel: "Discard",
      cancelLabel: "Recover",
    });
  });
});

describe("stand-alone form", () => {
  const c = createStandaloneFileCommands(() => true);
  it.each<[string, () => Promise<unknown>]>([
    ["openWithDialog", () => c.openWithDialog()],
    ["openRecent", () => c.openRecent("/a")],
    ["save", () => c.save("/a", "", { expected: null, overwriteChanged: false })],
    ["saveAs", () => c.saveAs("", "x")],
    ["saveCopy", () => c.saveCopy("/a", "")],
    ["saveExport", () => c.saveExport(new Uint8Array(), "pdf", "x")],
  ])("%s says files need the desktop app", async (_label, call) => {
    await expect(call()).rejects.toThrow(STANDALONE_FILES_MESSAGE);
  });

  it.each<[string, () => Promise<unknown>, unknown]>([
    ["recent", () => c.recent(), []],
    ["fileChanged", () => c.fileChanged("/a", { modifiedMs: 1 }), null],
    ["readRecovery", () => c.readRecovery(), null],
    ["reopenLast", () => c.reopenLast(), { kind: "none" }],
    ["confirmOverwriteChanged", () => c.confirmOverwriteChanged("a"), false],
    ["confirmRecover", () => c.confirmRecover(record), false],
    ["confirmDiscard (the page's confirm box)", () => c.confirmDiscard("?"), true],
  ])("%s answers quietly", async (_label, call, expected) => {
    expect(await call()).toEqual(expected);
  });

  it("is chosen outside the desktop shell", async () => {
    const bridge = { ...fakeBridge().bridge, isDesktop: () => false };
    await expect(createFileCommands(bridge).recent()).resolves.toEqual([]);
  });
});
