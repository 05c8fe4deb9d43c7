import { createDesktopFileCommands, type FileCommands } from "../fileCommands";
import type { LastScript } from "../../desktop/fileTypes";
import { createFakeNative, type DiskFile } from "./fakeNative";

/**
 * The file commands of the desktop form over the in-memory native core, with what the session's own
 * tests need on top: every call recorded, calls held or failed on demand, and each question answered
 * from a list. A question asked without a scripted answer fails the operation, so an unexpected
 * dialog shows up in tests.
 */

type Method = keyof FileCommands;

interface Gate {
  release(): void;
  fail(error: unknown): void;
}

export function createFakeFileCommands() {
  const native = createFakeNative();
  const desktop = createDesktopFileCommands(native.bridge);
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

  const take = <T>(list: T[], method: Method): T => {
    if (list.length === 0) throw new Error(`fake: unexpected ${method}`);
    return list.shift() as T;
  };
  const ask = (method: Method, subject: string, list: boolean[]) => {
    questions.push({ method, subject });
    return take(list, method);
  };

  async function enter(method: Method, args: unknown[]) {
    calls.push({ method, args });
    const gate = gates.get(method)?.shift();
    if (gate) await gate;
    const failure = failures.get(method)?.shift();
    if (failure !== undefined) throw failure;
  }

  const own: Partial<FileCommands> = {
    openWithDialog() {
      native.script({ openPath: take(answers.open, "openWithDialog") });
      return desktop.openWithDialog();
    },
    saveAs(contents, suggestedName) {
      native.script({ savePath: take(answers.saveAs, "saveAs") });
      return desktop.saveAs(contents, suggestedName);
    },
    reopenLast: () => (reopenLastAnswer ? Promise.resolve(reopenLastAnswer) : desktop.reopenLast()),
    confirmDiscard: async (message) => ask("confirmDiscard", message, answers.discard),
    confirmOverwriteChanged: async (name) => ask("confirmOverwriteChanged", name, answers.overwrite),
    confirmRecover: async (record) => ask("confirmRecover", record.contents, answers.recover),
  };

  const commands = Object.fromEntries(
    (Object.keys(desktop) as Method[]).map((method) => [
      method,
      async (...args: unknown[]) => {
        await enter(method, args);
        const run = (own[method] ?? desktop[method]) as (...a: unknown[]) => Promise<unknown>;
        return run(...args);
      },
    ]),
  ) as unknown as FileCommands;

  return {
    native,
    commands,
    disk: native.disk,
    calls,
    questions,
    answers,
    get recovery() {
      return native.recovery;
    },
    set recovery(record) {
      native.recovery = record;
    },
    /** Every recovery copy by id, the most recently written last. */
    get copies() {
      return native.copies;
    },
    get lastScript() {
      return native.lastScript;
    },
    set lastScript(path) {
      native.lastScript = path;
    },
    set reopenLastAnswer(answer: LastScript | null) {
      reopenLastAnswer = answer;
    },
    /** A script the writer opened before: on disk and in the recent list. */
    putFile: (path: string, contents: string, options: { keepTime?: boolean } = {}): DiskFile =>
      native.putFile(path, contents, options),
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
