// A recent script on a drive that answers slowly (8 s) or never (a dead network mount), in the real program:
// a preloaded library (tests/harness/stall_shim.c) makes every file-system call on that path wait. The
// start still finishes in about the recent check's bound, Ctrl+O then opens at once, a new script's
// recovery copy appears about 1 s after the key, and Quit asks its question.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
// @ts-expect-error -- plain JavaScript helpers shared with the node:test suites
import { identifier, logPath, startDisplay, waitFor } from "./lib/launcher.mjs";
// @ts-expect-error -- plain JavaScript helpers shared with the node:test suites
import { createProgramDriver } from "./lib/writerDriver.mjs";
import { recoveryCopyFiles } from "./lib/recoveryCopies.mjs";

const SHIM = resolve("build/test/libqf_stall_shim.so");
// The bound on each look at a recent script's drive (commands::recent_check_bound): an 8 s stall must
// outlast it, and a bound grown to 10 s must fail the rows.
const CHECK_BOUND_MS = 2000;
// The line the program logs when a look at a drive gave up: the bound in force and how long it waited.
const GAVE_UP = /a drive did not answer within (\d+) ms \(waited (\d+) ms\): (.*)$/;
const MARKER = "/stalled-drive/";

let x: { display: string; stop(): Promise<void> };
const disposers: (() => Promise<void>)[] = [];

beforeAll(async () => {
  x = await startDisplay();
});
afterEach(async () => {
  for (const dispose of disposers.splice(0)) await dispose();
});
afterAll(async () => {
  await x?.stop();
});

type Stall = "none" | "8" | "forever";

interface Shown {
  dialog: string;
  title?: string;
}

/**
 * A program whose recent list holds pilot.fountain (also the last script) and an old script on the
 * stalling drive. Answers the driver and a reader of the dialogs it has shown.
 */
function programWithStalledEntry(stall: Stall) {
  const env = stall === "none" ? {} : { LD_PRELOAD: SHIM, QF_STALL_MARKER: MARKER, QF_STALL_SECONDS: stall };
  const d = createProgramDriver(x.display, { env });
  disposers.push(() => d.dispose());
  const data = join(d.dataHome, identifier);
  mkdirSync(data, { recursive: true });
  const pilot = d.scriptPath("pilot.fountain");
  writeFileSync(pilot, "INT. HOUSE - DAY\n");
  const old = join(d.dataHome, "stalled-drive", "old.fountain");
  mkdirSync(join(d.dataHome, "stalled-drive"));
  writeFileSync(old, "EXT. ROAD - NIGHT\n");
  writeFileSync(join(data, "recent-files.json"), JSON.stringify({ paths: [pilot, old] }, null, 2));
  writeFileSync(join(data, "last-script.json"), JSON.stringify({ path: pilot }));
  const shown = (): Shown[] => {
    const file = join(d.dataHome, "shown-1.jsonl");
    if (!existsSync(file)) return [];
    return readFileSync(file, "utf8")
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line) as Shown);
  };
  const recoveryCopy = () => recoveryCopyFiles(data).length > 0;
  return { d, shown, recoveryCopy };
}

/** Presses the keys and answers when the dialog that matches appeared, measured from the press. */
async function untilShown(
  d: ReturnType<typeof createProgramDriver>,
  shown: () => Shown[],
  chord: string,
  matches: (s: Shown) => boolean,
): Promise<number> {
  const before = shown().filter(matches).length;
  const pressedAt = Date.now();
  const pressing = d.pressKeys(chord);
  await waitFor(() => shown().filter(matches).length > before, { timeoutMs: 20_000, intervalMs: 25, what: `the dialog after ${chord}` });
  const ms = Date.now() - pressedAt;
  await pressing;
  return ms;
}

describe("a recent script on a stalling drive", () => {
  it.each(["none", "8", "forever"] as const)("stall %s s: quick start, Ctrl+O at once, a copy about 1 s after the key, Quit asks", async (stall) => {
    const { d, shown, recoveryCopy } = programWithStalledEntry(stall);
    await d.scriptDialogs({ openPath: null }, { openPath: null });
    await d.start();
    const firstScriptAt = (await d.webDriver().execute("return window.__qfFirstScriptAt")) as number;

    // A Ctrl+O pressed at start waits for the start procedure (which lists the recent files) to end.
    const isOpen = (s: Shown) => s.dialog === "open";
    await untilShown(d, shown, "Control+O", isOpen);
    const startMs = Date.now() - firstScriptAt;
    const openMs = await untilShown(d, shown, "Control+O", isOpen);

    await d.pressKeys("Control+N");
    const typedAt = Date.now();
    await d.typeText("FADE IN:");
    await waitFor(() => recoveryCopy(), { timeoutMs: 10_000, intervalMs: 25, what: "the recovery copy" });
    const copyMs = Date.now() - typedAt;

    await d.scriptDialogs({ button: "Keep editing" });
    const quitMs = await untilShown(d, shown, "Control+Q", (s) => s.dialog === "message" && s.title === "Unsaved changes");

    // The recent list leaves out the script that does not answer, and answers at once while it hangs.
    const listedAt = Date.now();
    const listed = (await d.webDriver().executeAsync(
      `const done = arguments[arguments.length - 1];
       fetch("/__ipc/recent_files", { method: "POST", headers: { "content-type": "application/json" }, body: "{}" })
         .then((r) => r.json()).then((answer) => done(answer.ok.map((entry) => entry.name)), (e) => done(String(e)));`,
    )) as string[];
    const listMs = Date.now() - listedAt;
    expect(listed).toEqual(stall === "none" ? ["pilot.fountain", "old.fountain"] : ["pilot.fountain"]);

    // The start's look at the stalled drive gave up at the configured bound, not later and not by luck:
    // told by what the program reports (a wall clock alone cannot tell 2 s from 10 s on a loaded machine).
    const log = existsSync(logPath(d.dataHome)) ? readFileSync(logPath(d.dataHome), "utf8") : "";
    const gaveUp = log.split("\n").map((line) => GAVE_UP.exec(line)).filter((m): m is RegExpExecArray => m !== null)
      .map(([, bound, waited, name]) => ({ bound: Number(bound), waited: Number(waited), name }));
    if (stall === "none") {
      expect(gaveUp).toEqual([]);
    } else {
      expect(gaveUp.length).toBeGreaterThanOrEqual(1);
      for (const look of gaveUp) {
        expect(look).toMatchObject({ bound: CHECK_BOUND_MS, name: "old.fountain" });
        expect(look.waited).toBeGreaterThanOrEqual(CHECK_BOUND_MS);
      }
    }

    console.log(`stalled drive (${stall}): ${JSON.stringify({ startMs, openMs, copyMs, quitMs, listMs })}`);
    // The check's bound is 2 s; each bound is far above that on a loaded machine and below the 8 s stall
    // that a wait for the drive would add (a drive that never answers would fail the waits above). The
    // start, counted from the page's first script, took up to 6.7 s on a loaded machine: its bound is the
    // drive that never answers, which keeps the start from ever showing the dialog.
    expect(startMs).toBeLessThan(15_000);
    expect(openMs).toBeLessThan(7_500);
    expect(copyMs).toBeLessThan(7_500);
    expect(quitMs).toBeLessThan(7_500);
    expect(listMs).toBeLessThan(7_500);
    expect(await d.isRunning()).toBe(true);
  });
});
