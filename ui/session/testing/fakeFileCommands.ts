import type { FileCommands } from "../fileCommands";
import type { LastScript, OpenedFile, Recovery, SavedFile, SaveOutcome } from "../fileTypes";

/**
 * An in-memory stand-in for the native file commands: a small disk, the recovery slot, the
 * last-script record and the recent list, with scripted answers for every dialog. A question
 * asked without a scripted answer fails the operation, so an unexpected dialog shows up in tests.
 */

export interface DiskFile {
  contents: string;
  modifiedMs: number;
}

type Method = keyof FileCommands;

interface Gate {
  release(): void;
  fail(error: unknown): void;
}

const baseName = (path: string) => path.slice(path.lastIndexOf("/") + 1);

export function createFakeFileCommands() {
  const disk = new Map<string, DiskFile>();
  const recent: string[] = [];
  let recovery: Recovery | null = null;
  let lastScript: string | null = null;
  let clock = 1_000;
  const calls: { method: Method; args: unknown[] }[] = [];
  const questions: { method: Method; subject: string }[] = [];
  const answers = {
    discard: [] as boolean[],
    overwrite: [] as boolean[],
    recover: [] as boolean[],
    /** Paths chosen in the save dialog; null cancels. */
    saveAs: [] as (string | null)[],
    /** Paths chosen in the open dialog; null cancels. */
    open: [] as (string | null)[],
  };
  const gates = new Map<Method, Promise<void>[]>();
  const failures = new Map<Method, unknown[]>();
  let reopenLastAnswer: LastScript | null = null;

  const touch = (path: string) => {
    const i = recent.indexOf(path);
    if (i >= 0) recent.splice(i, 1);
    recent.unshift(path);
  };
  const write = (path: string, contents: string): SavedFile => {
    clock += 1_000;
    disk.set(path, { contents, modifiedMs: clock });
    touch(path);
    return { path, name: baseName(path), modifiedMs: clock };
  };
  const read = (path: string): OpenedFile => {
    const file = disk.get(path);
    if (!file) throw `\u201c${baseName(path)}\u201d could not be found.`;
    touch(path);
    return { path, name: baseName(path), contents: file.contents, modifiedMs: file.modifiedMs };
  };
  const take = <T>(list: T[], method: Method): T => {
    if (list.length === 0) throw new Error(`fake: unexpected ${method}`);
    return list.shift() as T;
  };

  async function enter(method: Method, args: unknown[]) {
    calls.push({ method, args });
    const gate = gates.get(method)?.shift();
    if (gate) await gate;
    const failure = failures.get(method)?.shift();
    if (failure !== undefined) throw failure;
  }

  const commands: FileCommands = {
    async openWithDialog() {
      await enter("openWithDialog", []);
      const path = take(answers.open, "openWithDialog");
      return path === null ? null : read(path);
    },
    async openRecent(path) {
      await enter("openRecent", [path]);
      return read(path);
    },
    async save(path, contents, options): Promise<SaveOutcome> {
      await enter("save", [path, contents, options]);
      const onDisk = disk.get(path);
      if (!options.overwriteChanged && options.expectedModifiedMs !== null && onDisk && onDisk.modifiedMs !== options.expectedModifiedMs) {
        return { kind: "changedOnDisk", diskModifiedMs: onDisk.modifiedMs };
      }
      return { kind: "saved", ...write(path, contents) };
    },
    async saveAs(contents, suggestedName) {
      await enter("saveAs", [contents, suggestedName]);
      const path = take(answers.saveAs, "saveAs");
      return path === null ? null : write(path, contents);
    },
    async recent() {
      await enter("recent", []);
      return recent.filter((p) => disk.has(p)).map((path) => ({ path, name: baseName(path) }));
    },
    async fileModified(path) {
      await enter("fileModified", [path]);
      return disk.get(path)?.modifiedMs ?? null;
    },
    async writeRecovery(record) {
      await enter("writeRecovery", [record]);
      recovery = { ...record };
    },
    async readRecovery() {
      await enter("readRecovery", []);
      return recovery;
    },
    async clearRecovery() {
      await enter("clearRecovery", []);
      recovery = null;
    },
    async reopenLast(): Promise<LastScript> {
      await enter("reopenLast", []);
      if (reopenLastAnswer) return reopenLastAnswer;
      if (lastScript === null) return { kind: "none" };
      if (!disk.has(lastScript)) return { kind: "missing", path: lastScript, name: baseName(lastScript) };
      return { kind: "opened", ...read(lastScript) };
    },
    async setLastScript(path) {
      await enter("setLastScript", [path]);
      lastScript = path;
    },
    async saveExport(_bytes, kind, name) {
      await enter("saveExport", [kind, name]);
      return name;
    },
    async confirmDiscard(message) {
      await enter("confirmDiscard", [message]);
      questions.push({ method: "confirmDiscard", subject: message });
      return take(answers.discard, "confirmDiscard");
    },
    async confirmOverwriteChanged(name) {
      await enter("confirmOverwriteChanged", [name]);
      questions.push({ method: "confirmOverwriteChanged", subject: name });
      return take(answers.overwrite, "confirmOverwriteChanged");
    },
    async confirmRecover(record) {
      await enter("confirmRecover", [record]);
      questions.push({ method: "confirmRecover", subject: record.contents });
      return take(answers.recover, "confirmRecover");
    },
  };

  return {
    commands,
    disk,
    calls,
    questions,
    answers,
    get recovery() {
      return recovery;
    },
    set recovery(record: Recovery | null) {
      recovery = record;
    },
    get lastScript() {
      return lastScript;
    },
    set lastScript(path: string | null) {
      lastScript = path;
    },
    set reopenLastAnswer(answer: LastScript | null) {
      reopenLastAnswer = answer;
    },
    /** Puts a file on the fake disk as if another program wrote it, and lists it as recent. */
    putFile(path: string, contents: string): DiskFile {
      clock += 1_000;
      const file = { contents, modifiedMs: clock };
      disk.set(path, file);
      touch(path);
      return file;
    },
    /** Calls of one method, in order. */
    callsOf(method: Method) {
      return calls.filter((c) => c.method === method).map((c) => c.args);
    },
    /** Holds the next call of a method until the returned gate is released or failed. */
    hold(method: Method): Gate {
      let release!: () => void;
      let fail!: (error: unknown) => void;
      const promise = new Promise<void>((resolve, reject) => {
        release = resolve;
        fail = reject;
      });
      gates.set(method, [...(gates.get(method) ?? []), promise]);
      return { release, fail };
    },
    /** Makes the next call of a method reject with the given error. */
    failNext(method: Method, error: unknown) {
      failures.set(method, [...(failures.get(method) ?? []), error]);
    },
  };
}

export type FakeFileCommands = ReturnType<typeof createFakeFileCommands>;
