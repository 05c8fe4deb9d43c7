/**
 * The writer's main road as scenarios over a small driver: start, write, save, autosave, a file
 * changed by another program, a crash, quitting and reopening. The page tests run them against
 * the page root over an in-memory native core; the end-to-end suite runs the same steps against
 * the real program by implementing `WriterDriver` over WebDriver, xdotool and the scripted native
 * dialogs of test builds.
 */

export type DialogAnswer = { button: string } | { escape: true } | { savePath: string | null } | { openPath: string | null };

export type ShownDialog =
  | { kind: "message"; title: string; text: string; buttons: [string, string] }
  | { kind: "save"; suggestedName: string }
  | { kind: "open" };

export type FileChord = "Control+N" | "Control+O" | "Control+S" | "Control+Shift+S" | "Control+Q";

export interface WriterDriver {
  /** Starts the program (again) over the same data folder. */
  start(): Promise<void>;
  /** Ends the program abruptly, as kill -9 does. */
  kill(): Promise<void>;
  /** The native window's title. */
  windowTitle(): Promise<string>;
  /** Types at the end of the script. */
  typeText(text: string): Promise<void>;
  editorText(): Promise<string>;
  /** Ctrl+Q is the native menu's accelerator; the others are the page's file shortcuts. */
  pressKeys(chord: FileChord): Promise<void>;
  /** The window manager's close button. */
  requestWindowClose(): Promise<void>;
  /** Answers for the next native dialogs, in order; a dialog without an answer stays open. */
  scriptDialogs(...answers: DialogAnswer[]): Promise<void>;
  /** Answers the native dialog that is open now. */
  answerOpenDialog(answer: DialogAnswer): Promise<void>;
  /** Every native dialog shown since the program started, in order. */
  dialogsShown(): Promise<ShownDialog[]>;
  readFile(path: string): Promise<string | null>;
  /** Another program writes the file. */
  writeFileOutside(path: string, contents: string): Promise<void>;
  recoveryExists(): Promise<boolean>;
  wait(ms: number): Promise<void>;
  /** Null while the program runs. */
  exitStatus(): Promise<number | null>;
  isRunning(): Promise<boolean>;
  /** Calls console.warn inside the page. */
  consoleWarn(message: string): Promise<void>;
  logLines(): Promise<{ level: "warn" | "error"; message: string }[]>;
  /** An absolute path for a script in the scenario's own folder. */
  scriptPath(name: string): string;
}

export class ScenarioFailure extends Error {}

function check(condition: boolean, what: string, actual?: unknown): void {
  if (!condition) throw new ScenarioFailure(`${what}${actual === undefined ? "" : ` (got ${JSON.stringify(actual)})`}`);
}

async function checkEqual<T>(actual: Promise<T> | T, expected: T, what: string): Promise<void> {
  const value = await actual;
  check(JSON.stringify(value) === JSON.stringify(expected), `${what}: expected ${JSON.stringify(expected)}`, value);
}

const APP = " \u2014 QuillFrame Writer";
const SCRIPT = "INT. KITCHEN - NIGHT\n\nMara pours coffee she will not drink.\n";

async function messageDialogs(d: WriterDriver, title: string) {
  return (await d.dialogsShown()).filter((s) => s.kind === "message" && s.title === title);
}

/** Starts the program with a fresh script saved as `name`; answers its path. */
export async function startWithSavedScript(d: WriterDriver, name = "pilot.fountain", text = SCRIPT): Promise<string> {
  const path = d.scriptPath(name);
  await d.start();
  await d.typeText(text);
  await d.scriptDialogs({ savePath: path });
  await d.pressKeys("Control+S");
  await checkEqual(d.readFile(path), text, "the saved file");
  return path;
}

/** A new script: its title, the dirty mark, Save proposing Untitled.fountain, a byte-exact file. */
export async function newScriptSaveScenario(d: WriterDriver): Promise<void> {
  await d.start();
  await checkEqual(d.windowTitle(), `Untitled${APP}`, "the title of a new script");
  // The editor keeps its lines at "\n"; the characters that must survive are the ones outside ASCII.
  const text = "FADE IN:\n\nÉLODIE (V.O.)\n\u201cWait\u201d \u2014 she said.\u00a0\n";
  await d.typeText(text);
  await checkEqual(d.windowTitle(), `\u2022 Untitled${APP}`, "the title after typing");
  const path = d.scriptPath("Untitled.fountain");
  await d.scriptDialogs({ savePath: path });
  await d.pressKeys("Control+S");
  const saves = (await d.dialogsShown()).filter((s) => s.kind === "save");
  await checkEqual(saves, [{ kind: "save", suggestedName: "Untitled.fountain" }], "the save dialog");
  await checkEqual(d.readFile(path), text, "the file's bytes");
  await checkEqual(d.windowTitle(), `Untitled${APP}`, "the title after saving");
}

/** One character in a saved script is written about 4 s after the key, not before; no copy left once saved. */
export async function autosaveScenario(d: WriterDriver): Promise<void> {
  const path = await startWithSavedScript(d);
  await d.typeText("!");
  // Half way to the autosave nothing is written; well after it, the file holds the key. The exact
  // delay is the page tests' concern, where the clock is under the test's control.
  await d.wait(2_000);
  await checkEqual(d.readFile(path), SCRIPT, "the file 2 s after the key");
  await d.wait(6_000);
  await checkEqual(d.readFile(path), `${SCRIPT}!`, "the file 8 s after the key");
  await checkEqual(d.recoveryExists(), false, "a recovery copy while saves succeed");
}

/** An outside change then a save asks "File changed on disk"; Keep both leaves it, Replace writes. */
export async function changedOnDiskScenario(d: WriterDriver): Promise<void> {
  const path = await startWithSavedScript(d);
  await d.wait(1_100); // a later modification time than our save, on any file system
  // Typed first: a window focus change in between must not reload a clean script silently.
  await d.typeText("MINE\n");
  await d.writeFileOutside(path, "THEIRS\n");
  await d.scriptDialogs({ button: "Keep both for now" });
  await d.pressKeys("Control+S");
  const asked = await messageDialogs(d, "File changed on disk");
  await checkEqual(
    asked,
    [
      {
        kind: "message",
        title: "File changed on disk",
        text: "\u201cpilot.fountain\u201d was changed by another program since you opened it. Replace it with your version?",
        buttons: ["Replace with mine", "Keep both for now"],
      },
    ],
    "the question",
  );
  await checkEqual(d.readFile(path), "THEIRS\n", "the file after Keep both for now");
  // Both are kept: the writer's text in a new file beside the script.
  await checkEqual(d.readFile(d.scriptPath("pilot 2.fountain")), `${SCRIPT}MINE\n`, "the copy Keep both for now wrote");
  await d.scriptDialogs({ button: "Replace with mine" });
  await d.pressKeys("Control+S");
  await checkEqual((await messageDialogs(d, "File changed on disk")).length, 2, "questions after the second save");
  await checkEqual(d.readFile(path), `${SCRIPT}MINE\n`, "the file after Replace with mine");
}

export type SteadyTyping = "a new script" | "a saved script";

/** What a crash during steady typing cost, and how soon the typing was first kept. */
export interface SteadyTypingFigures {
  /** From the first key until the first copy or autosave held some of the typing. */
  firstKeptMs: number;
  /** From the oldest key missing after the restart until the crash (0 when nothing is missing). */
  lostMs: number;
  keysTyped: number;
  keysKept: number;
}

/** The longest the typing may go unkept, and what a key takes to arrive and be written. */
const LONGEST_UNKEPT_MS = 10_000;
const KEY_SLACK_MS = 1_500;

/**
 * A writer who never pauses long enough for the usual delays: a word every 0.7 s into a new script
 * (the recovery copy waits for 1 s without a key) or every 2 s into a saved one (autosave waits 4 s),
 * for 20 s, then kill -9 and a new start. At most the last ~10 s of typing are missing.
 */
export async function steadyTypingCrashScenario(d: WriterDriver, kind: SteadyTyping): Promise<SteadyTypingFigures> {
  const saved = kind === "a saved script";
  const everyMs = saved ? 2_000 : 700;
  const path = saved ? await startWithSavedScript(d, "steady.fountain") : null;
  if (!saved) await d.start();
  const kept = async () => (path ? (await d.readFile(path)) !== SCRIPT : d.recoveryExists());
  const keys: { word: string; at: number }[] = [];
  const begin = Date.now();
  let firstKeptMs = -1;
  while (Date.now() - begin < 20_000) {
    const word = `w${keys.length} `;
    keys.push({ word, at: Date.now() });
    await d.typeText(word);
    if (firstKeptMs < 0 && (await kept())) firstKeptMs = Date.now() - keys[0].at;
    const next = keys[keys.length - 1].at + everyMs;
    if (next > Date.now()) await d.wait(next - Date.now());
  }
  const crashAt = Date.now();
  await d.kill();
  if (!saved) await d.scriptDialogs({ button: "Recover" });
  await d.start();
  const text = await d.editorText();
  const missing = keys.findIndex((key) => !text.includes(key.word));
  const keysKept = missing < 0 ? keys.length : missing;
  check(keys.slice(keysKept).every((key) => !text.includes(key.word)), "the kept words are the first ones, in order", text);
  const lostMs = missing < 0 ? 0 : crashAt - keys[missing].at;
  check(keysKept > 0, `some of the typing kept in ${kind}`, text);
  check(lostMs <= LONGEST_UNKEPT_MS + KEY_SLACK_MS, `at most the last ~10 s missing in ${kind} (lost ${lostMs} ms)`, text);
  return { firstKeptMs, lostMs, keysTyped: keys.length, keysKept };
}

/**
 * A line typed into a saved script and a crash `crashAfterMs` after the key, before the autosave: the
 * next start offers the line back into that script as an unsaved change, and the file keeps its old
 * text until the writer saves.
 */
export async function savedScriptCrashScenario(d: WriterDriver, crashAfterMs: number): Promise<void> {
  const path = await startWithSavedScript(d);
  const line = "Thunder. The lights die.";
  const typedAt = Date.now();
  await d.typeText(line);
  if (typedAt + crashAfterMs > Date.now()) await d.wait(typedAt + crashAfterMs - Date.now());
  // The copy comes a second after the key, well before the autosave; a busy machine may take longer to
  // write it, so the crash waits for it (a hang guard, far above its usual time).
  for (let waited = 0; !(await d.recoveryExists()); waited += 100) {
    check(waited < 15_000, "a recovery copy of the line typed into the saved script");
    await d.wait(100);
  }
  await d.kill();
  // On a machine slow enough for the autosave to come first, the file holds the line: nothing to offer.
  if ((await d.readFile(path)) === `${SCRIPT}${line}`) return;
  await checkEqual(d.readFile(path), SCRIPT, "the file at the crash");
  await d.scriptDialogs({ button: "Recover" });
  await d.start();
  const offers = await messageDialogs(d, "Recover unsaved changes");
  check(offers.length === 1, "one recovery offer", offers);
  const offer = offers[0] as Extract<ShownDialog, { kind: "message" }>;
  check(offer.text.startsWith("QuillFrame Writer closed with unsaved changes to \u201cpilot.fountain\u201d"), "the offer names the script", offer.text);
  await checkEqual(d.editorText(), `${SCRIPT}${line}`, "the script after Recover");
  await checkEqual(d.windowTitle(), `\u2022 pilot${APP}`, "the recovered line is an unsaved change of pilot.fountain");
  // Past the autosave's delay the file is as it was: the writer's Save writes it.
  await d.wait(6_000);
  await checkEqual(d.readFile(path), SCRIPT, "the file before the writer saves");
  await d.pressKeys("Control+S");
  await checkEqual(d.readFile(path), `${SCRIPT}${line}`, "the file after Save");
  await checkEqual(d.recoveryExists(), false, "the copy once saved");
  await checkEqual(d.windowTitle(), `pilot${APP}`, "the title once saved");
}

export type RecoveryChoice = "Recover" | "Discard" | "Escape";

/** Typing into a new script, a crash 2 s later, and the offer at the next start. */
export async function crashRecoveryScenario(d: WriterDriver, choice: RecoveryChoice): Promise<void> {
  await d.start();
  const text = "EXT. PIER - DAWN\n\nGulls.\n";
  await d.typeText(text);
  await d.wait(2_000);
  await d.kill();
  await d.scriptDialogs(choice === "Escape" ? { escape: true } : { button: choice });
  await d.start();
  const offers = await messageDialogs(d, "Recover unsaved changes");
  check(offers.length === 1, "one recovery offer", offers);
  const offer = offers[0] as Extract<ShownDialog, { kind: "message" }>;
  check(/^QuillFrame Writer closed with unsaved changes to a new script \(last kept .+\)\. Recover them\?$/.test(offer.text), "the offer's text", offer.text);
  if (choice === "Discard") {
    await checkEqual(d.editorText(), "", "the script after Discard");
    await checkEqual(d.recoveryExists(), false, "the copy after Discard");
    return;
  }
  // Escape counts as Recover: the copy is never lost to a dismissed dialog.
  await checkEqual(d.editorText(), text, `the script after ${choice}`);
  await checkEqual(d.windowTitle(), `\u2022 Untitled${APP}`, "the recovered text is unsaved");
  await checkEqual(d.recoveryExists(), true, "the copy while the text is unsaved");
}

export type QuitChoice = "Keep editing" | "Discard changes";

/** Quit with unsaved changes asks once, even when Quit is pressed again meanwhile. */
export async function quitWithUnsavedChangesScenario(d: WriterDriver, choice: QuitChoice): Promise<void> {
  await d.start();
  await d.typeText("Unsaved words.");
  await d.wait(1_500); // a recovery copy exists by now
  await d.pressKeys("Control+Q");
  await d.pressKeys("Control+Q");
  const asked = await messageDialogs(d, "Unsaved changes");
  await checkEqual(
    asked,
    [
      {
        kind: "message",
        title: "Unsaved changes",
        text: "This script has unsaved changes. Discard them and continue?",
        buttons: ["Discard changes", "Keep editing"],
      },
    ],
    "the question",
  );
  await d.answerOpenDialog({ button: choice });
  if (choice === "Keep editing") {
    await checkEqual(d.isRunning(), true, "the program after Keep editing");
    await checkEqual(d.editorText(), "Unsaved words.", "the text after Keep editing");
    return;
  }
  await checkEqual(d.exitStatus(), 0, "the exit status");
  await checkEqual(d.recoveryExists(), false, "the recovery copy after Discard changes");
}

/** Closing the window with unsaved changes asks the same question; Keep editing cancels the close. */
export async function closeWithUnsavedChangesScenario(d: WriterDriver, choice: QuitChoice): Promise<void> {
  await d.start();
  await d.typeText("Unsaved words.");
  await d.wait(1_500);
  await d.scriptDialogs({ button: choice });
  await d.requestWindowClose();
  await checkEqual((await messageDialogs(d, "Unsaved changes")).length, 1, "questions asked");
  await checkEqual(d.isRunning(), choice === "Keep editing", `the program after ${choice}`);
  await checkEqual(d.recoveryExists(), choice === "Keep editing", "the recovery copy");
}

/** The script open at Quit is back at the next start, without a question. */
export async function reopenLastScriptScenario(d: WriterDriver): Promise<void> {
  await startWithSavedScript(d);
  await d.pressKeys("Control+Q");
  await checkEqual(d.exitStatus(), 0, "a clean quit");
  await d.start();
  await checkEqual(d.editorText(), SCRIPT, "the reopened script");
  await checkEqual(d.windowTitle(), `pilot${APP}`, "the title of the reopened script");
  await checkEqual((await d.dialogsShown()).filter((s) => s.kind === "message"), [], "questions at start");
}

/** A console.warn in the page becomes one warning line in the log. */
export async function consoleWarnScenario(d: WriterDriver): Promise<void> {
  await d.start();
  const probe = "writer: console forwarding probe";
  await d.consoleWarn(probe);
  const lines = (await d.logLines()).filter((l) => l.message.includes(probe));
  await checkEqual(lines, [{ level: "warn", message: probe }], "the log lines");
}
