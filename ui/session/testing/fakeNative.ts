import type { CloseRequestedEvent, DesktopBridge, MessageOptions } from "../../desktop/bridge";
import type { DiskStamp, LastScript, OpenedFile, Recovery } from "../../desktop/fileTypes";
import type { DialogAnswer, ShownDialog } from "../scenarios/writerScenarios";
import { applyChanges, type TextRange } from "../textChanges";

/**
 * The one in-memory native core of the page's tests, behind the page bridge: the file, recovery and
 * last-script commands over a small disk (with the native side's approved paths and recent list),
 * scripted native dialogs, the quit event, the window's close request, its title and the log. It
 * lets the page root run whole writer scenarios; it survives a "restart" (a new page over the same
 * core) the way the data folder does. `fakeFileCommands` puts a recording layer over it.
 */

export interface DiskFile {
  contents: string;
  modifiedMs: number;
}

const baseName = (path: string) => path.slice(path.lastIndexOf("/") + 1) || path;

// The stamp the native side answers: the size in UTF-8 bytes and, standing in for the SHA-256, a digest
// that differs exactly when the text does.
const stampOf = (file: DiskFile): Required<DiskStamp> => ({
  modifiedMs: file.modifiedMs,
  size: new TextEncoder().encode(file.contents).length,
  sha256: `digest:${file.contents}`,
});
// The native comparison: another time, another size or other content than recorded; nothing recorded is no change.
const differs = (file: DiskFile, args: Record<string, unknown>): boolean => {
  if (args.expectedModifiedMs == null) return false;
  const now = stampOf(file);
  if (now.modifiedMs !== args.expectedModifiedMs) return true;
  if (args.expectedSize != null && now.size !== args.expectedSize) return true;
  return args.expectedSha256 != null && now.sha256 !== args.expectedSha256;
};

export function createFakeNative() {
  const disk = new Map<string, DiskFile>();
  const approved = new Set<string>();
  const recent: string[] = [];
  /** The recovery copies by id, in the order they were last written (the most recent last). */
  const copies = new Map<string, Recovery>();
  const EARLIER_COPY = "recovery";
  const newestCopy = (): [string, Recovery] | null => [...copies].at(-1) ?? null;
  let lastScript: string | null = null;
  let clock = Date.UTC(2026, 0, 1);
  const answers: DialogAnswer[] = [];
  const shown: ShownDialog[] = [];
  const log: { level: "warn" | "error"; message: string }[] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const closeHandlers = new Set<(event: CloseRequestedEvent) => void | Promise<void>>();
  let title = "QuillFrame Writer";
  let exitStatus: number | null = null;
  let windowClosed = false;
  const pendingMessages: { resolve: (ok: boolean) => void; options: MessageOptions }[] = [];
  const opened: string[] = [];
  let restarts = 0;

  /** The text kept for each copy (the last one written, or the script as opened) and its version. */
  const bases = new Map<string, { version: number; contents: string }>();
  let nextVersion = 1;
  const keepBase = (copyId: string, contents: string): number => {
    const version = nextVersion++;
    bases.set(copyId, { version, contents });
    return version;
  };
  const copyIdOf = (args: Record<string, unknown>) => {
    const path = (args.path as string | null) ?? null;
    return path !== null ? `script-${path}` : `new-${String(args.untitledId)}`;
  };

  const approve = (path: string) => {
    approved.add(path);
    const i = recent.indexOf(path);
    if (i >= 0) recent.splice(i, 1);
    recent.unshift(path);
  };
  const writeFile = (path: string, contents: string, { keepTime = false } = {}): DiskFile => {
    // Another program may put the old time back on new content (cp -p, rsync -t, touch -r).
    const kept = keepTime ? disk.get(path)?.modifiedMs : undefined;
    if (kept === undefined) clock += 1_000;
    const file = { contents, modifiedMs: kept ?? clock };
    disk.set(path, file);
    return file;
  };
  const openPath = (path: string): OpenedFile => {
    const file = disk.get(path);
    if (!file) throw `\u201c${baseName(path)}\u201d could not be found.`;
    approve(path);
    return { path, name: baseName(path), contents: file.contents, ...stampOf(file), recoveryBase: keepBase(`script-${path}`, file.contents) };
  };
  const savePath = (path: string, contents: string) => {
    const file = writeFile(path, contents);
    approve(path);
    return { path, name: baseName(path), ...stampOf(file) };
  };
  const nextAnswer = (dialog: ShownDialog): DialogAnswer | undefined => {
    shown.push(dialog);
    return answers.shift();
  };

  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    open_file_dialog: () => {
      const answer = nextAnswer({ kind: "open" });
      const path = answer && "openPath" in answer ? answer.openPath : null;
      return path === null ? null : openPath(path);
    },
    open_recent_file: ({ path }) => {
      if (!approved.has(path as string)) throw "That file is not in your recent files.";
      return openPath(path as string);
    },
    save_file: (args) => {
      const { path, contents, overwriteChanged } = args;
      if (!approved.has(path as string)) throw "Choose where to save this script first.";
      const onDisk = disk.get(path as string);
      if (!overwriteChanged && onDisk && differs(onDisk, args)) {
        return { kind: "changedOnDisk", diskModifiedMs: onDisk.modifiedMs };
      }
      return { kind: "saved", ...savePath(path as string, contents as string) };
    },
    save_file_as: ({ contents, suggestedName }) => {
      const answer = nextAnswer({ kind: "save", suggestedName: suggestedName as string });
      const path = answer && "savePath" in answer ? answer.savePath : null;
      return path === null ? null : savePath(path, contents as string);
    },
    recent_files: () => recent.filter((p) => disk.has(p)).map((path) => ({ path, name: baseName(path) })),
    file_changed: (args) => {
      if (!approved.has(args.path as string)) throw "That file is not open.";
      const onDisk = disk.get(args.path as string);
      return onDisk ? differs(onDisk, args) : null;
    },
    write_recovery_changes: (args) => {
      const { base, ranges } = args.changes as { base: number; ranges: TextRange[] };
      const kept = bases.get(copyIdOf(args));
      if (kept?.version !== base) return { stale: true };
      return commands.write_recovery({ ...args, contents: applyChanges(kept.contents, ranges) });
    },
    write_recovery: (args) => {
      const path = (args.path as string | null) ?? null;
      const copyId = copyIdOf(args);
      copies.delete(copyId);
      copies.set(copyId, {
        contents: args.contents as string,
        path,
        name: (args.name as string | null) ?? null,
        baseModifiedMs: (args.baseModifiedMs as number | null) ?? null,
        savedAtMs: args.savedAtMs as number,
        ...(args.baseSize != null && { baseSize: args.baseSize as number }),
        ...(args.baseSha256 != null && { baseSha256: args.baseSha256 as string }),
      });
      return { copyId, version: keepBase(copyId, args.contents as string) };
    },
    save_file_copy: ({ path, contents }) => {
      if (!approved.has(path as string)) throw "That file is not open.";
      const name = baseName(path as string);
      const dot = name.lastIndexOf(".");
      const [stem, ext] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ""];
      const folder = (path as string).slice(0, (path as string).length - name.length);
      for (let n = 2; n <= 999; n++) {
        const copy = `${folder}${stem} ${n}${ext}`;
        if (disk.has(copy)) continue;
        writeFile(copy, contents as string);
        approve(copy);
        return { path: copy, name: baseName(copy) };
      }
      throw "No free name for a copy.";
    },
    read_recovery: ({ copyId }) => {
      if (copyId !== undefined) {
        const record = copies.get(copyId as string);
        return record ? { ...record, copyId } : null;
      }
      const newest = newestCopy();
      if (!newest) return null;
      return { ...newest[1], copyId: newest[0], copyIds: [...copies.keys()].reverse() };
    },
    clear_recovery: ({ copyId }) => {
      copies.delete((copyId as string | undefined) ?? EARLIER_COPY);
      return null;
    },
    set_last_script: ({ path }) => {
      if (path !== null && !approved.has(path as string)) throw "That file is not open.";
      lastScript = path as string | null;
      return null;
    },
    reopen_last_script: (): LastScript => {
      if (lastScript === null || !approved.has(lastScript)) return { kind: "none" };
      if (!disk.has(lastScript)) return { kind: "missing", path: lastScript, name: baseName(lastScript) };
      return { kind: "opened", ...openPath(lastScript) };
    },
    save_export: (args) => args.name,
    quit: () => {
      exitStatus = 0;
      return null;
    },
    show_log: () => null,
  };

  const bridge: DesktopBridge = {
    isDesktop: () => true,
    async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
      const handler = commands[command];
      if (!handler) throw `unknown command ${command}`;
      return handler(args) as T;
    },
    async invokeRaw<T>(command: string, body: Uint8Array, headers: Record<string, string>): Promise<T> {
      if (command === "write_recovery") {
        const fields = JSON.parse(decodeURIComponent(headers["x-recovery-record"] ?? "")) as Record<string, unknown>;
        return commands.write_recovery({ ...fields, contents: new TextDecoder().decode(body) }) as T;
      }
      if (command !== "save_export") throw `unknown command ${command}`;
      return commands.save_export({ name: decodeURIComponent(headers["x-export-name"] ?? "") }) as T;
    },
    async listen<T>(event: string, handler: (payload: T) => void) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler as (payload: unknown) => void);
      listeners.set(event, set);
      return () => set.delete(handler as (payload: unknown) => void);
    },
    setTitle: async (text) => {
      title = text;
    },
    async onCloseRequested(handler) {
      closeHandlers.add(handler);
      return () => closeHandlers.delete(handler);
    },
    message(text, options) {
      const dialog: ShownDialog = {
        kind: "message",
        title: options.title ?? "",
        text,
        buttons: [options.okLabel ?? "Ok", options.cancelLabel ?? "Cancel"],
      };
      const answer = nextAnswer(dialog);
      if (answer === undefined) {
        // No scripted answer: the dialog stays open until the test answers it.
        return new Promise<boolean>((resolve) => pendingMessages.push({ resolve, options }));
      }
      return Promise.resolve("button" in answer ? answer.button === options.okLabel : false);
    },
    async logToNative(level, message) {
      log.push({ level, message });
    },
    async destroyWindow() {
      windowClosed = true;
    },
    async openUrl(url) {
      opened.push(url);
    },
    appVersion: async () => "0.0.0-test",
    async restart() {
      restarts += 1;
    },
    deliver: (event, payload) => emit(event, payload),
  };

  function emit(event: string, payload: unknown = null) {
    for (const handler of listeners.get(event) ?? []) handler(payload);
  }

  return {
    bridge,
    disk,
    log,
    shown,
    get title() {
      return title;
    },
    /** Addresses handed to the system browser. */
    opened,
    get restarts() {
      return restarts;
    },
    /** The most recent recovery copy (null when there is none). */
    get recovery(): Recovery | null {
      return newestCopy()?.[1] ?? null;
    },
    /** Leaves this copy alone on disk, as the earlier version kept it (null: no copy at all). */
    set recovery(record: Recovery | null) {
      copies.clear();
      if (record) copies.set(EARLIER_COPY, record);
    },
    /** Every recovery copy by id. */
    copies,
    get lastScript() {
      return lastScript;
    },
    set lastScript(path: string | null) {
      lastScript = path;
    },
    get exitStatus() {
      return exitStatus;
    },
    get windowClosed() {
      return windowClosed;
    },
    /** Answers for the next native dialogs, in order. */
    script(...next: DialogAnswer[]) {
      answers.push(...next);
    },
    /** Answers a message dialog that is waiting without a scripted answer. */
    answerOpenDialog(answer: DialogAnswer) {
      const pending = pendingMessages.shift();
      if (!pending) throw new Error("no dialog is open");
      pending.resolve("button" in answer ? answer.button === pending.options.okLabel : false);
    },
    /** Another program writes a file. */
    writeFile,
    /** A script the writer opened in an earlier run: on disk, approved and listed as recent. */
    putFile(path: string, contents: string, options: { keepTime?: boolean } = {}): DiskFile {
      const file = writeFile(path, contents, options);
      approve(path);
      return file;
    },
    /** Emits a native event to the page, as the Quit menu item does. */
    emit,
    /** The window manager asks to close the window; resolves whether it closed. */
    async requestClose(): Promise<boolean> {
      let prevented = false;
      for (const handler of closeHandlers) await handler({ preventDefault: () => (prevented = true) });
      if (!prevented) windowClosed = true;
      return !prevented;
    },
    /** A new run of the program over the same data folder: only the recent list stays approved. */
    restart() {
      approved.clear();
      for (const path of recent) approved.add(path);
      listeners.clear();
      closeHandlers.clear();
      exitStatus = null;
      windowClosed = false;
      title = "QuillFrame Writer";
      shown.length = 0;
    },
  };
}

export type FakeNative = ReturnType<typeof createFakeNative>;
