// Recovery copies in the real program: a line typed into a large script is in a copy on disk soon after
// the typing stops, busy machine or not, and is offered at the next start; two programs over one data
// folder each keep their own copy, even of a script both have open, and a copy is offered by one program at
// a time. The program is ended with kill -9, as a crash ends it, once the copy is on disk. Timeouts are
// hang guards only (how soon the copy comes is the recovery-copy bench's figure): what is checked is that the
// copy holds the line, stays once the program is gone, and is offered.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { freshDataHome, identifier, launchApp, startDisplay, waitFor, waitForFirstScript, withApp } from "./lib/launcher.mjs";
import { isAlive } from "./lib/program.mjs";
import { EDITOR_VIEW, openThroughMenu, pasteAtEnd, typeAtEnd, writeLargeScript } from "./lib/largeScript.mjs";
import { readRecoveryCopies } from "./lib/recoveryCopies.mjs";
import { scriptedDialogs } from "./lib/scriptedDialogs.mjs";
import { chooseMenu, waitForMenus } from "./lib/writerMenus.mjs";

const MiB = 1024 * 1024;
const HANG_GUARD_MS = 300_000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

let x;
let work;
before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-recovery-"));
});
after(async () => {
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

/** One busy loop per processor, beside the program, for as long as `body` runs. */
async function besideBusyLoops(body) {
  const loops = cpus().map(() => spawn(process.execPath, ["-e", "for(;;){}"], { stdio: "ignore" }));
  try {
    return await body();
  } finally {
    for (const loop of loops) loop.kill("SIGKILL");
  }
}

/** Ends the program as a crash would, then its session (the data folder stays). */
async function killHard(app) {
  process.kill(app.pid, "SIGKILL");
  await waitFor(() => !isAlive(app.pid), { timeoutMs: 10_000, what: "the program to end" });
  await app.close({ keepData: true }).catch(() => undefined);
}

// The editor's text; "" until the editor is on the page.
const editorText = (app) =>
  app.driver.execute(`if (!document.querySelector(".cm-content")?.cmTile) return ""; ${EDITOR_VIEW} return view.state.doc.toString();`);
const dataFolder = (dataHome) => join(dataHome, identifier);
const copiesHolding = (dataHome, line) => readRecoveryCopies(dataFolder(dataHome)).filter((r) => r.contents.includes(line));

/**
 * Opens a script of `bytes`, puts one line at its end, and kills the program once a copy holding it is on disk.
 * Answers the data folder, kept for the next start.
 */
async function typeThenKill(name, bytes, line) {
  const path = join(work, `${name}.fountain`);
  writeLargeScript(path, bytes);
  const dialogs = scriptedDialogs(work, name);
  const dataHome = freshDataHome();
  const app = await launchApp({ display: x.display, dataHome, env: dialogs.env });
  try {
    await waitForFirstScript(app);
    await openThroughMenu(app, dialogs, path, bytes, HANG_GUARD_MS);
    // Put in as one change (a paste), the last key: each key typed into so large a script costs the page
    // its own time, which is not what is measured here.
    await pasteAtEnd(app, `\n${line}\n`);
    await waitFor(() => copiesHolding(dataHome, line).length === 1, { timeoutMs: HANG_GUARD_MS, intervalMs: 100, what: "the copy" });
  } finally {
    await killHard(app);
  }
  return { dataHome, dialogs, path };
}

/** Starts over the data folder, answers "Recover" to the first question; answers the editor's text and the questions. */
async function restartAndRecover(dataHome, name) {
  const dialogs = scriptedDialogs(work, `${name}-again`);
  dialogs.answer({ answer: false, expect: "message" });
  return withApp(
    x.display,
    async (app) => {
      const text = await waitFor(async () => ((t) => (t.length > 0 ? t : null))(await editorText(app)), {
        timeoutMs: HANG_GUARD_MS,
        what: "the recovered text",
      });
      return { text, questions: dialogs.transcript().filter((d) => d.dialog === "message") };
    },
    { dataHome, env: dialogs.env, closeOptions: { keepData: true } },
  );
}

describe("a recovery copy of a large script", () => {
  const cases = [
    { name: "eight", bytes: 8 * MiB },
    { name: "largest", bytes: 16 * MiB - 4096 },
  ];
  for (const { name, bytes } of cases) {
    it(`${bytes} bytes: a line typed is on disk once typing stops, and the next start offers it`, async () => {
      const line = `A LINE TYPED INTO ${name.toUpperCase()}`;
      const { dataHome } = await typeThenKill(name, bytes, line);
      try {
        assert.equal(copiesHolding(dataHome, line).length, 1, "the copy after the kill");
        const { text, questions } = await restartAndRecover(dataHome, name);
        assert.equal(questions.length, 1);
        assert.ok(text.includes(line), "the line recovered");
        assert.equal(text.length, bytes + line.length + 2);
      } finally {
        rmSync(dataHome, { recursive: true, force: true });
      }
    });

    it(`${bytes} bytes beside busy loops: the copy of the line comes and outlives the program`, async () => {
      const line = `A BUSY LINE IN ${name.toUpperCase()}`;
      const { dataHome } = await besideBusyLoops(() => typeThenKill(`${name}-busy`, bytes, line));
      try {
        assert.equal(copiesHolding(dataHome, line).length, 1, "the copy after the kill");
      } finally {
        rmSync(dataHome, { recursive: true, force: true });
      }
    });
  }
});

describe("two programs over one data folder", () => {
  it("each keeps its own copy: after kill -9 of both, the next starts offer both lines", async () => {
    const dataHome = freshDataHome();
    const lines = ["THE FIRST PROGRAM'S LINE", "THE SECOND PROGRAM'S LINE"];
    const apps = [];
    try {
      for (const [index, line] of lines.entries()) {
        const app = await launchApp({ display: x.display, dataHome });
        apps.push(app);
        await waitForFirstScript(app);
        await waitFor(() => app.driver.execute(`return !!document.querySelector(".cm-content")?.cmTile;`), {
          timeoutMs: HANG_GUARD_MS,
          what: "the editor",
        });
        await typeAtEnd(app, line);
        if (index === 0) await sleep(2_000);
      }
      // Both copies are written (hang guard), then both programs are killed.
      await waitFor(() => lines.every((line) => copiesHolding(dataHome, line).length === 1), {
        timeoutMs: HANG_GUARD_MS,
        what: "both copies",
      });
      for (const app of apps) await killHard(app);
      apps.length = 0;
      assert.equal(readRecoveryCopies(dataFolder(dataHome)).length, 2);

      // The next start offers the most recent copy; the other waits for the start after, untouched.
      const first = await restartAndRecover(dataHome, "two-first");
      assert.equal(first.text, lines[1]);
      assert.equal(first.questions.length, 1);
      assert.equal(copiesHolding(dataHome, lines[0]).length, 1, "the first program's copy is kept");
      // Discarding the recovered one at the following start offers the other.
      const dialogs = scriptedDialogs(work, "two-second");
      dialogs.answer({ answer: true, expect: "message" }, { answer: false, expect: "message" });
      const text = await withApp(
        x.display,
        (app) => waitFor(async () => ((t) => (t.length > 0 ? t : null))(await editorText(app)), { timeoutMs: HANG_GUARD_MS, what: "the text" }),
        { dataHome, env: dialogs.env, closeOptions: { keepData: true } },
      );
      assert.equal(text, lines[0]);
    } finally {
      for (const app of apps) await killHard(app).catch(() => undefined);
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  it("one script open in both: the second's copy outlives the first's Save and is offered after a kill -9", async () => {
    const dataHome = freshDataHome();
    const path = join(work, "shared.fountain");
    const script = "FADE IN:\n\nINT. ROOM - DAY\n\n";
    writeFileSync(path, script);
    const lines = { first: "THE FIRST PROGRAM TYPED THIS", second: "THE SECOND PROGRAM TYPED THIS" };
    const apps = {};
    try {
      for (const name of ["first", "second"]) {
        const dialogs = scriptedDialogs(work, `shared-${name}`);
        apps[name] = await launchApp({ display: x.display, dataHome, env: dialogs.env });
        await waitForFirstScript(apps[name]);
        await openThroughMenu(apps[name], dialogs, path, script.length, HANG_GUARD_MS);
      }
      // A line in the second, then one in the first, each in a copy on disk.
      for (const name of ["second", "first"]) {
        await typeAtEnd(apps[name], lines[name]);
        await waitFor(() => copiesHolding(dataHome, lines[name]).length === 1, { timeoutMs: HANG_GUARD_MS, what: `the ${name}'s copy` });
      }
      // Save in the first: its file holds its line, its own copy goes, the second's stays.
      await chooseMenu(apps.first, "File", "Save");
      await waitFor(() => readFileSync(path, "utf8").includes(lines.first) && copiesHolding(dataHome, lines.first).length === 0, {
        timeoutMs: HANG_GUARD_MS,
        what: "the first's save",
      });
      await killHard(apps.second);
      delete apps.second;
      await killHard(apps.first);
      delete apps.first;
      assert.equal(copiesHolding(dataHome, lines.second).length, 1, "the second's copy after the kill");

      const { text, questions } = await restartAndRecover(dataHome, "shared-again");
      assert.equal(questions.length, 1);
      assert.ok(text.includes(lines.second), "the second's line recovered");
    } finally {
      for (const app of Object.values(apps)) await killHard(app).catch(() => undefined);
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  it("two programs started at the same moment: a copy left behind is offered by one of them only", async () => {
    const dataHome = freshDataHome();
    const left = "LEFT BEHIND BY A CRASH";
    const apps = [];
    try {
      const crashed = await launchApp({ display: x.display, dataHome });
      apps.push(crashed);
      await waitForFirstScript(crashed);
      await waitFor(() => crashed.driver.execute(`return !!document.querySelector(".cm-content")?.cmTile;`), {
        timeoutMs: HANG_GUARD_MS,
        what: "the editor",
      });
      await typeAtEnd(crashed, left);
      await waitFor(() => copiesHolding(dataHome, left).length === 1, { timeoutMs: HANG_GUARD_MS, what: "the copy" });
      await killHard(apps.pop());

      // Both answer "Recover" to a question, should one come.
      const dialogs = ["one", "two"].map((name) => scriptedDialogs(work, `together-${name}`));
      for (const d of dialogs) d.answer({ answer: false, expect: "message" });
      apps.push(...(await Promise.all(dialogs.map((d) => launchApp({ display: x.display, dataHome, env: d.env })))));
      await Promise.all(apps.map((app) => waitForFirstScript(app)));
      await waitFor(async () => (await Promise.all(apps.map(editorText))).some((t) => t.includes(left)), {
        timeoutMs: HANG_GUARD_MS,
        what: "the recovered text",
      });
      // Each program is through its start once a copy of its own is on disk (copies wait for it).
      for (const [index, app] of apps.entries()) {
        await waitForMenus(app);
        await typeAtEnd(app, ` PROBE ${index}`);
        await waitFor(() => copiesHolding(dataHome, `PROBE ${index}`).length === 1, { timeoutMs: HANG_GUARD_MS, what: `program ${index}'s copy` });
      }
      const questions = dialogs.flatMap((d) => d.transcript().filter((entry) => entry.dialog === "message"));
      assert.equal(questions.length, 1, "one question over both programs");
      const texts = await Promise.all(apps.map(editorText));
      assert.equal(texts.filter((t) => t.includes(left)).length, 1, "recovered in one program");
    } finally {
      for (const app of apps) await killHard(app).catch(() => undefined);
      rmSync(dataHome, { recursive: true, force: true });
    }
  });
});
