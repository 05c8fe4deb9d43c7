// End-to-end tests of the writer workspace in the real program: the modes with a known script, the page's
// menu bar walked with the keyboard, File › Open Recent, a theme that outlives a restart, Help › Show Log
// reaching a recording file manager on the program's own session bus, and the title bar's save texts,
// failures included. Open and save dialogs are scripted (QF_TEST_DIALOGS). Screenshots of every mode in a
// light and a dark theme go to e2e/artifacts/workspace/.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { freshDataHome, startDisplay, waitFor, withApp } from "./lib/launcher.mjs";
import { chooseMenu, closeMenus, menuRows, titleBar, waitForMenus } from "./lib/writerMenus.mjs";
import { readRecoveryCopies, recoveryCopyFiles } from "./lib/recoveryCopies.mjs";
import { scriptedDialogs as scriptedDialogsIn } from "./lib/scriptedDialogs.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const artifacts = join(root, "e2e/artifacts/workspace");

const SCRIPT = `Title: Night Shift

INT. DINER - NIGHT

The neon sign buzzes. MARA wipes the counter.

MARA
We close at two.

JONAH
(sliding onto a stool)
Then I have an hour.

EXT. PARKING LOT - NIGHT

Rain on a lone pickup. JONAH runs to it.

INT. DINER - LATER

MARA
He left his hat.
`;

// What each mode's layer shows of the known script.
const SHOWN = {
  Write: ["INT. DINER - NIGHT", "He left his hat."],
  Read: ["INT. DINER - NIGHT", "He left his hat."],
  Cast: ["MARA", "JONAH", "2 characters"],
  Locations: ["DINER", "PARKING LOT", "2 locations"],
};

let x;
let work;
before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-workspace-"));
  mkdirSync(artifacts, { recursive: true });
});
after(async () => {
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const scriptedDialogs = (name) => scriptedDialogsIn(work, name);

const EDITOR_TEXT = `return document.querySelector(".cm-content").cmTile.root.view.state.doc.toString();`;
const TYPE_AT_END = `const view = document.querySelector(".cm-content").cmTile.root.view;
view.dispatch({ changes: { from: view.state.doc.length, insert: arguments[0] }, userEvent: "input.type" }); return true;`;
async function openScript(app, dialogs, path, title) {
  dialogs.answer({ answer: path, expect: "open" });
  await chooseMenu(app, "File", "Open…");
  await waitFor(async () => (await titleBar(app))?.title === title, { timeoutMs: 15000, what: `the script ${title}` });
}

const pressMode = (app, label) =>
  app.driver.execute(
    `const b = [...document.querySelectorAll(".writer-toolbar__mode")].find((b) => b.textContent === arguments[0]); b.click(); return true;`,
    [label],
  );

const stageState = () => `
const active = document.querySelector(".writer-pane__layer--active");
return {
  pressed: [...document.querySelectorAll(".writer-toolbar__mode[aria-pressed=true]")].map((b) => b.textContent),
  active: active ? [...active.classList].find((c) => c.endsWith("-layer") || c.startsWith("writer-pane__") && c !== "writer-pane__layer" && c !== "writer-pane__layer--active") : null,
  editors: document.querySelectorAll(".cm-editor").length,
  sheets: document.querySelectorAll(".writer-read__sheet").length,
  partsBar: document.querySelector(".writer-pane__parts") !== null,
};`;

async function chooseTheme(app, label) {
  await chooseMenu(app, "View", "Editor theme", label);
  await waitFor(() => app.driver.execute(`return document.querySelector(".cm-editor")?.closest("[data-theme]")?.dataset.theme ?? document.querySelector(".writer-fountain-theme")?.dataset.theme`), {
    what: `the theme ${label}`,
  });
}

const theme = (app) => app.driver.execute(`return document.querySelector(".writer-fountain-theme")?.getAttribute("data-theme") ?? null`);

async function screenshot(app, name) {
  // Two frames, so the layer switch and the theme are painted.
  await app.driver.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
  writeFileSync(join(artifacts, `${name}.png`), await app.driver.screenshot());
}

describe("the workspace in the program", () => {
  it("tours every mode with a known script: one editor keeps its text, Read shows pages; screenshots in a light and a dark theme", async () => {
    const path = join(work, "Night Shift.fountain");
    writeFileSync(path, SCRIPT);
    const dialogs = scriptedDialogs("tour");
    await withApp(x.display, async (app) => {
      await waitForMenus(app);
      await openScript(app, dialogs, path, "Night Shift");
      assert.deepEqual(await titleBar(app).then((t) => ({ ...t, autosave: t.autosave.replace(/\d\d[:.]\d\d.*$/, "HH:MM") })), {
        title: "Night Shift", stage: "On this computer", autosave: "Script saved HH:MM", state: "saved",
      });
      for (const [themeLabel, themeName] of [["Daylight", "light"], ["Quill Dark", "dark"]]) {
        await chooseTheme(app, themeLabel);
        for (const [mode, layer] of [["Write", "writer-pane__editor-layer"], ["Read", "writer-pane__read-layer"], ["Cast", "writer-pane__cast-layer"], ["Locations", "writer-pane__locations-layer"]]) {
          await pressMode(app, mode);
          if (mode === "Read") await waitFor(() => app.driver.execute("return document.querySelectorAll('.writer-read__sheet').length > 0"), { what: "the read view's pages" });
          const state = await app.driver.execute(stageState());
          assert.deepEqual(state.pressed, [mode], `${mode}: the switcher`);
          assert.equal(state.editors, 1, `${mode}: one editor, still mounted`);
          assert.equal(state.partsBar, mode === "Read", `${mode}: the part bar only in Read`);
          assert.ok(await app.driver.execute(`return document.querySelector(".${layer}")?.classList.contains("writer-pane__layer--active") ?? false`), `${mode}: its layer on top`);
          assert.equal(await app.driver.execute(EDITOR_TEXT), SCRIPT, `${mode}: the editor's text`);
          const shown = await app.driver.execute(`return document.querySelector(".${layer}").textContent`);
          for (const name of SHOWN[mode]) assert.ok(shown.includes(name), `${mode}: shows ${name}`);
          await screenshot(app, `${mode.toLowerCase()}-${themeName}`);
        }
        await pressMode(app, "Write");
        await chooseMenu(app, "File", "Export");
        await screenshot(app, `menu-file-${themeName}`);
        await closeMenus(app);
      }
      // The View menu checks the current mode; choosing Read there switches too.
      await chooseMenu(app, "View", "Read");
      assert.deepEqual((await app.driver.execute(stageState())).pressed, ["Read"]);
      const view = await menuRows(app, "View");
      assert.deepEqual(view.filter((r) => r.checked === "true").map((r) => r.label), ["Read", "Screenplay typing", "Screenplay layout"]);
      await closeMenus(app);
    }, { env: dialogs.env });
  });

  it("walks the menus with the keyboard: down opens, rows wrap, Home/End, right and left switch menus, Escape closes", async () => {
    await withApp(x.display, async (app) => {
      await waitForMenus(app);
      const focused = () => app.driver.execute(`const e = document.activeElement; return e?.querySelector?.(".writer-menu__label")?.textContent ?? e?.textContent ?? "";`);
      const openMenu = () => app.driver.execute(`return document.querySelector('[role="menubar"] [role="menu"]')?.getAttribute("aria-label") ?? null`);
      const press = async (...keys) => {
        await app.driver.command("POST", "/actions", {
          actions: [{ type: "key", id: "keyboard", actions: keys.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]) }],
        });
      };
      const [DOWN, UP, LEFT, RIGHT, HOME, END, ESC] = ["\uE015", "\uE013", "\uE012", "\uE014", "\uE011", "\uE010", "\uE00C"];
      await app.driver.execute(`[...document.querySelectorAll('[role="menubar"] [aria-haspopup="menu"]')][0].focus(); return true;`);
      await press(DOWN);
      assert.equal(await openMenu(), "File");
      assert.equal(await focused(), "New");
      await press(DOWN);
      assert.equal(await focused(), "Open…");
      await press(DOWN);
      assert.equal(await focused(), "Save", "the separator is skipped");
      await press(END);
      const last = await focused();
      assert.equal(last, "Put this script on QuillFrame…", "the sync entries end the File menu");
      await press(DOWN);
      assert.equal(await focused(), "New", "down from the last row wraps to the first");
      await press(UP);
      assert.equal(await focused(), last);
      await press(HOME);
      assert.equal(await focused(), "New");
      await press(LEFT);
      assert.equal(await openMenu(), "Help");
      assert.equal(await focused(), "Help");
      await press(RIGHT);
      assert.equal(await openMenu(), "File", "right from the last menu opens File");
      await press(RIGHT, RIGHT, DOWN);
      assert.equal(await openMenu(), "View");
      assert.equal(await focused(), "Write");
      await press(ESC);
      assert.equal(await openMenu(), null);
      assert.equal(await focused(), "View");
      await press(LEFT);
      assert.equal(await openMenu(), null);
      assert.equal(await focused(), "Edit");
      // Edit with nothing to undo: both rows disabled, shortcut texts shown.
      const edit = await menuRows(app, "Edit");
      assert.deepEqual(edit.map((r) => [r.label, r.aside, r.disabled]), [["Undo", "Cmd/Ctrl+Z", true], ["Redo", "Cmd/Ctrl+Shift+Z", true]]);
      const file = await menuRows(app, "File");
      const details = file.find((r) => r.label === "Edit details…");
      assert.deepEqual([details.aside, details.disabled], ["Sign in required", true]);
      assert.equal(file.some((r) => r.label === "Open Recent"), false, "no Open Recent without recent files");
      const help = await menuRows(app, "Help");
      assert.deepEqual(help.map((r) => r.label), ["Fountain syntax reference…", "Check for Updates…", "Show Log…", "About QuillFrame Writer…"]);
      await chooseMenu(app, "Help", "Fountain syntax reference…");
      // The dialog's module may still be loading when it is opened right after start.
      const shown = await waitFor(() => app.driver.execute(`return document.querySelector('[role="dialog"]')?.getAttribute("aria-labelledby") ?? null`), { what: "the help dialog" });
      assert.equal(shown, "writer-help-title");
    });
  });

  it("lists the recent files under File › Open Recent and opens one from there", async () => {
    const first = join(work, "First Draft.fountain");
    const second = join(work, "Second Draft.fountain");
    writeFileSync(first, "INT. ONE - DAY\n\nFirst.\n");
    writeFileSync(second, "INT. TWO - DAY\n\nSecond.\n");
    const dialogs = scriptedDialogs("recent");
    await withApp(x.display, async (app) => {
      await waitForMenus(app);
      await openScript(app, dialogs, first, "First Draft");
      await openScript(app, dialogs, second, "Second Draft");
      const rows = await menuRows(app, "File", "Open Recent");
      const at = rows.findIndex((r) => r.label === "Open Recent");
      assert.deepEqual(rows.slice(at + 1, at + 3).map((r) => r.label), ["Second Draft.fountain", "First Draft.fountain"]);
      await chooseMenu(app, "File", "Open Recent", "First Draft.fountain");
      await waitFor(async () => (await titleBar(app)).title === "First Draft", { what: "the recent file" });
      assert.equal(await app.driver.execute(EDITOR_TEXT), "INT. ONE - DAY\n\nFirst.\n");
    }, { env: dialogs.env });
  });

  it("keeps a theme picked from View across a restart", async () => {
    const dataHome = freshDataHome();
    try {
      await withApp(x.display, async (app) => {
        await waitForMenus(app);
        await chooseTheme(app, "Paper White");
        await waitFor(async () => (await theme(app)) === "paper", { what: "the Paper White theme" });
      }, { dataHome, closeOptions: { keepData: true } });
      await withApp(x.display, async (app) => {
        await waitForMenus(app);
        await waitFor(async () => (await theme(app)) === "paper", { what: "the stored theme after the restart" });
        const view = await menuRows(app, "View", "Editor theme");
        assert.equal(view.find((r) => r.label === "Editor theme").aside.replace(/[▸▾]/, "").trim(), "Paper White");
        assert.deepEqual(view.filter((r) => r.checked === "true" && r.label !== "Write" && !r.label.startsWith("Screenplay")).map((r) => r.label), ["Paper White"]);
      }, { dataHome });
    } finally {
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  it("Help › Show Log… asks the file manager on the session bus to show the log file", async () => {
    const record = join(work, "file-manager.jsonl");
    await withApp(x.display, async (app) => {
      await waitForMenus(app);
      const environ = readFileSync(`/proc/${app.pid}/environ`, "utf8").split("\0");
      const address = environ.find((e) => e.startsWith("DBUS_SESSION_BUS_ADDRESS="))?.slice("DBUS_SESSION_BUS_ADDRESS=".length);
      assert.ok(address, "the program runs on a session bus of its own");
      const fake = spawn("/usr/bin/python3", [join(root, "e2e/workspace-file-manager.py"), address, record], { stdio: ["ignore", "pipe", "inherit"] });
      try {
        await new Promise((ready, fail) => {
          fake.stdout.on("data", (d) => String(d).includes("ready") && ready());
          fake.on("exit", (code) => fail(new Error(`the fake file manager ended (${code})`)));
        });
        // Something in the log first, so there is a file to show.
        await app.driver.execute(`console.warn("writer: a line for the log"); return true;`);
        await waitFor(() => existsSync(join(app.dataHome, "com.quillframe.writer/logs/quillframe-writer.log")), { what: "the log file" });
        await chooseMenu(app, "Help", "Show Log…");
        // The record exists as soon as the stand-in opens it: wait for its line, not only for the file.
        await waitFor(() => existsSync(record) && readFileSync(record, "utf8").endsWith("\n"), {
          timeoutMs: 30000,
          what: "the file manager's call",
        });
        const calls = readFileSync(record, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
        assert.equal(calls.length, 1);
        assert.equal(calls[0].method, "ShowItems");
        assert.match(calls[0].uris[0], /^file:\/\/.*\/com\.quillframe\.writer\/logs\/quillframe-writer\.log$/);
      } finally {
        fake.kill("SIGTERM");
        await new Promise((done) => (fake.exitCode !== null ? done() : fake.on("exit", done)));
      }
    });
  });
});

describe("a page that keeps working", () => {
  it("a script dated beyond what a date can hold opens, and reopens at the next start, with no time shown", async () => {
    // tmpfs keeps a modification time that a JavaScript date cannot hold (year 287,000).
    const dir = mkdtempSync(join("/dev/shm", "qf-far-"));
    const path = join(dir, "Far Future.fountain");
    writeFileSync(path, SCRIPT);
    execFileSync("touch", ["-d", "@9000000000000", path]);
    const dataHome = freshDataHome();
    const dialogs = scriptedDialogs("far-future");
    const usable = async (app) => {
      await waitFor(async () => (await titleBar(app))?.title === "Far Future", { timeoutMs: 30000, what: "the far-future script" });
      assert.deepEqual(await titleBar(app).then((t) => [t.autosave, t.state]), ["Script autosave ready", "saved"]);
      assert.equal(await app.driver.execute(EDITOR_TEXT), SCRIPT);
      assert.deepEqual(await menuRows(app, "File").then((rows) => rows.some((r) => r.label === "Save")), true);
      await closeMenus(app);
    };
    try {
      await withApp(x.display, async (app) => {
        await waitForMenus(app);
        await openScript(app, dialogs, path, "Far Future");
        await usable(app);
      }, { dataHome, env: dialogs.env, closeOptions: { keepData: true } });
      // Reopened as the last script at the next start: the page is there, not blank.
      await withApp(x.display, async (app) => {
        await waitForMenus(app);
        await usable(app);
        await app.driver.execute(TYPE_AT_END, ["More rain.\n"]);
        assert.equal((await titleBar(app)).autosave, "Changes not saved yet");
        assert.equal(await app.driver.execute(EDITOR_TEXT), `${SCRIPT}More rain.\n`);
      }, { dataHome, env: dialogs.env });
    } finally {
      rmSync(dataHome, { recursive: true, force: true });
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it("a side list that fails to draw leaves the editor and its text, copies the text, logs and offers a way back", async () => {
    const SCENES = `const nav = document.querySelector(".writer-scene-list"); return nav ? nav.querySelectorAll("li").length : 0;`;
    const TOGGLE = `document.querySelector('button[aria-label="Toggle scene list"]').click(); return true;`;
    // Every map over the scene list's entries throws while the flag is up: the scene list's drawing
    // fails the way a fault in its own code would.
    const BREAK = `const original = Array.prototype.map;
      window.__qfBreakScenes = true;
      Array.prototype.map = function (...args) {
        const first = this.length > 0 ? this[0] : null;
        if (window.__qfBreakScenes && first && typeof first === "object" && "sceneNo" in first && "heading" in first) {
          throw new Error("the scene list broke (test)");
        }
        return original.apply(this, args);
      };
      return true;`;
    await withApp(x.display, async (app) => {
      await waitForMenus(app);
      await app.driver.execute(TYPE_AT_END, [SCRIPT]);
      // The list is open on a wide window (its toggle shows from the start, before any heading).
      const PRESSED = `return document.querySelector('button[aria-label="Toggle scene list"]').getAttribute("aria-pressed")`;
      if ((await app.driver.execute(PRESSED)) !== "true") await app.driver.execute(TOGGLE);
      await waitFor(async () => (await app.driver.execute(SCENES)) === 3, { timeoutMs: 30000, what: "the scene list" });
      await app.driver.execute(TOGGLE); // closed, then opened again with the fault in place
      await app.driver.execute(BREAK);
      await app.driver.execute(TOGGLE);
      const notice = await waitFor(
        () => app.driver.execute(`return document.querySelector('[data-testid="part-failed"]')?.textContent ?? null`),
        { timeoutMs: 30000, what: "the notice" },
      );
      assert.match(notice, /^The scene list could not be shown because of an error\. Your script is safe in the editor\./);
      assert.equal(await app.driver.execute(EDITOR_TEXT), SCRIPT);
      await app.driver.execute(TYPE_AT_END, ["More.\n"]);
      assert.equal(await app.driver.execute(EDITOR_TEXT), `${SCRIPT}More.\n`);
      // The unsaved text is in the recovery copy, and the error in the log.
      const data = join(app.dataHome, "com.quillframe.writer");
      await waitFor(() => readRecoveryCopies(data).some((r) => r.contents.startsWith(SCRIPT)), {
        timeoutMs: 30000,
        what: "the recovery copy",
      });
      const log = join(app.dataHome, "com.quillframe.writer/logs/quillframe-writer.log");
      await waitFor(() => existsSync(log) && readFileSync(log, "utf8").includes("The scene list failed to draw"), {
        timeoutMs: 30000,
        what: "the error in the log",
      });
      // The way back: with the fault gone, "Try again" draws the list afresh.
      await app.driver.execute(`window.__qfBreakScenes = false;
        [...document.querySelectorAll('[data-testid="part-failed"] button')].find((b) => b.textContent === "Try again").click();
        return true;`);
      await waitFor(async () => (await app.driver.execute(SCENES)) === 3, { timeoutMs: 30000, what: "the scene list again" });
      assert.equal(await app.driver.execute(`return document.querySelector('[data-testid="part-failed"]')`), null);
    });
  });
});

describe("the title bar's save texts", () => {
  // Every text the autosave label showed, in order, gathered by an observer in the page.
  const WATCH = `window.__qfLabels = [];
const label = () => document.querySelector(".writer-autosave");
let last = null;
const note = () => { const t = label()?.textContent ?? null; if (t !== last) { window.__qfLabels.push(t); last = t; } };
note();
new MutationObserver(note).observe(document.querySelector(".writer-title-bar"), { subtree: true, childList: true, characterData: true });
return true;`;
  const labels = (app) => app.driver.execute("return window.__qfLabels");
  const time = /^Script saved \d\d[:.]\d\d( [AP]M)?$/;

  it("reads Script not saved yet, Saving script…, Script saved <time> and Changes not saved yet", async () => {
    const path = join(work, "Texts.fountain");
    const dialogs = scriptedDialogs("texts");
    await withApp(x.display, async (app) => {
      await waitForMenus(app);
      await app.driver.execute(WATCH);
      assert.equal((await titleBar(app)).autosave, "Script not saved yet");
      await app.driver.execute(TYPE_AT_END, ["INT. ROOM - DAY\n"]);
      assert.equal((await titleBar(app)).autosave, "Script not saved yet");
      dialogs.answer({ answer: path, expect: "save" });
      await chooseMenu(app, "File", "Save As…");
      await waitFor(async () => time.test((await titleBar(app)).autosave), { timeoutMs: 10000, what: "the saved text" });
      await app.driver.execute(TYPE_AT_END, ["More.\n"]);
      assert.deepEqual(await titleBar(app).then((t) => [t.autosave, t.state]), ["Changes not saved yet", "unsaved"]);
      await waitFor(async () => time.test((await titleBar(app)).autosave), { timeoutMs: 10000, what: "the autosave" });
      const seen = await labels(app);
      assert.equal(seen[0], "Script not saved yet");
      assert.ok(seen.includes("Saving script…"), `saving shown: ${JSON.stringify(seen)}`);
      assert.ok(seen.includes("Changes not saved yet"));
      assert.match(seen.at(-1), time);
    }, { env: dialogs.env });
  });

  const failures = [
    {
      name: "the folder is gone",
      break: (dir) => rmSync(dir, { recursive: true, force: true }),
      message: (file) => `The folder for \u201c${file}\u201d isn't there any more. Choose another folder with Save As.`,
    },
    {
      name: "the folder may not be written (immutable, so that root is refused too)",
      root: true,
      break: (dir) => execFileSync("chattr", ["+i", dir]),
      undo: (dir) => execFileSync("chattr", ["-i", dir]),
      message: () => "QuillFrame Writer can't save here. Choose another folder with Save As.",
    },
    {
      name: "the disk is full",
      mount: true,
      break: (dir) => {
        try {
          writeFileSync(join(dir, "filler"), Buffer.alloc(1024 * 1024));
        } catch {
          // the filler takes what room there was
        }
      },
      message: (file) => `The disk is full, so \u201c${file}\u201d wasn't saved. Free up some space, or save to another drive with Save As.`,
    },
    {
      name: "the drive turned read-only",
      mount: true,
      break: (dir) => execFileSync("mount", ["-o", "remount,ro", dir]),
      message: (file) => `This drive is read-only, so \u201c${file}\u201d wasn't saved. Choose another folder with Save As.`,
    },
  ];

  const canMount = (() => {
    if (process.getuid?.() !== 0) return false;
    const probe = mkdtempSync(join(tmpdir(), "qf-mount-probe-"));
    try {
      execFileSync("mount", ["-t", "tmpfs", "-o", "size=256k", "tmpfs", probe], { stdio: "ignore" });
      execFileSync("umount", [probe]);
      return true;
    } catch {
      return false;
    } finally {
      rmSync(probe, { recursive: true, force: true });
    }
  })();

  // A Save As that fails is no failed autosave: the title bar names the save.
  const saveAsFailures = [
    {
      name: "pointed at a folder",
      target: () => {
        const folder = join(work, "Taken.fountain");
        mkdirSync(folder, { recursive: true });
        return { path: folder };
      },
      message: "Could not save \u201cTaken.fountain\u201d: Is a directory (os error 21)",
    },
    {
      name: "into a read-only folder",
      mount: true,
      target: () => {
        const dir = mkdtempSync(join(work, "read-only-"));
        execFileSync("mount", ["-t", "tmpfs", "-o", "size=256k,ro", "tmpfs", dir]);
        return { path: join(dir, "Kept.fountain"), undo: () => execFileSync("umount", ["-l", dir]) };
      },
      message: "This drive is read-only, so \u201cKept.fountain\u201d wasn't saved. Choose another folder with Save As.",
    },
  ];
  for (const failure of saveAsFailures) {
    it(`reads Script save failed: <message> when Save As is ${failure.name}`, { skip: failure.mount && !canMount ? "tmpfs cannot be mounted here (needs root)" : false }, async () => {
      const target = failure.target();
      const dialogs = scriptedDialogs(`save-as-${saveAsFailures.indexOf(failure)}`);
      try {
        await withApp(x.display, async (app) => {
          await waitForMenus(app);
          await app.driver.execute(TYPE_AT_END, ["INT. ROOM - DAY\n"]);
          dialogs.answer({ answer: target.path, expect: "save" });
          await chooseMenu(app, "File", "Save As…");
          const expected = `Script save failed: ${failure.message}`;
          await waitFor(async () => (await titleBar(app)).autosave === expected, { timeoutMs: 10000, what: `"${expected}"` }).catch(async (error) => {
            throw new Error(`${error.message}; shown: ${(await titleBar(app)).autosave}`);
          });
        }, { env: dialogs.env });
      } finally {
        target.undo?.();
      }
    });
  }

  it("the notice that changes could not be copied for recovery goes once a copy is written", { skip: canMount ? false : "tmpfs cannot be mounted here (needs root)" }, async () => {
    // The data folder, where the recovery copy goes, on a small drive that a filler fills up.
    const dataHome = freshDataHome();
    const dataFolder = join(dataHome, "com.quillframe.writer");
    mkdirSync(dataFolder);
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=16m", "tmpfs", dataFolder]);
    const filler = join(dataFolder, "filler");
    const notice = `const n = document.querySelector(".qf-notice--error"); return n ? n.textContent : null;`;
    try {
      await withApp(x.display, async (app) => {
        await waitForMenus(app);
        try {
          writeFileSync(filler, Buffer.alloc(16 * 1024 * 1024));
        } catch {
          // the filler takes what room there was
        }
        await app.driver.execute(TYPE_AT_END, ["INT. ROOM - DAY\n"]);
        const told = await waitFor(() => app.driver.execute(notice), { timeoutMs: 15000, what: "the copy's notice" });
        assert.match(told, /Your unsaved changes could not be copied for recovery\. /);
        rmSync(filler);
        await app.driver.execute(TYPE_AT_END, ["More.\n"]);
        await waitFor(() => recoveryCopyFiles(dataFolder).length > 0, { timeoutMs: 20000, what: "a recovery copy" });
        await waitFor(async () => (await app.driver.execute(notice)) === null, { timeoutMs: 10000, what: "the notice to go" });
      }, { dataHome, env: scriptedDialogs("recovery-notice").env, closeOptions: { keepData: true } });
    } finally {
      execFileSync("umount", ["-l", dataFolder]);
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  // The writer's own Save failing: told in a notice as well as the title bar, and the autosave that
  // follows, failing for the same reason, leaves the writer's Save failure shown ("Saving script…" shows
  // that it ran).
  const saveFailures = failures.filter((f) => f.name === "the folder is gone" || f.name === "the disk is full");
  for (const failure of saveFailures) {
    it(`File › Save when ${failure.name}: a notice and the title bar name the failed Save, and the autosave after it does not replace it`, { skip: failure.mount && !canMount ? "tmpfs cannot be mounted here (needs root)" : false }, async () => {
      const dir = mkdtempSync(join(work, "save-failing-"));
      const file = "Failing.fountain";
      if (failure.mount) execFileSync("mount", ["-t", "tmpfs", "-o", "size=512k", "tmpfs", dir]);
      try {
        writeFileSync(join(dir, file), "INT. ROOM - DAY\n");
        const dialogs = scriptedDialogs(`save-fail-${saveFailures.indexOf(failure)}`);
        await withApp(x.display, async (app) => {
          await waitForMenus(app);
          await openScript(app, dialogs, join(dir, file), "Failing");
          failure.break(dir, file);
          await app.driver.execute(TYPE_AT_END, ["A change.\n"]);
          await app.driver.execute(WATCH);
          await chooseMenu(app, "File", "Save");
          const expected = `Script save failed: ${failure.message(file)}`;
          await waitFor(async () => (await titleBar(app)).autosave === expected, { timeoutMs: 15000, what: `"${expected}"` }).catch(async (error) => {
            throw new Error(`${error.message}; shown: ${(await titleBar(app)).autosave}`);
          });
          const notice = `const n = document.querySelector(".qf-notice--error"); return n ? n.textContent : null;`;
          assert.match(await waitFor(() => app.driver.execute(notice), { what: "the notice" }), new RegExp(failure.message(file).replace(/[.*+?^${}()|[\]\\]/g, "\\$&")));
          const afterSave = async () => ((seen) => seen.slice(seen.indexOf(expected) + 1))(await labels(app));
          await waitFor(async () => (await afterSave()).includes("Saving script\u2026"), { timeoutMs: 30000, what: "the autosave after the failed Save" });
          await waitFor(async () => (await titleBar(app)).autosave !== "Saving script\u2026", { what: "the autosave to end" });
          assert.equal((await titleBar(app)).autosave, expected, `seen: ${JSON.stringify(await labels(app))}`);
        }, { env: dialogs.env });
      } finally {
        failure.undo?.(dir);
        if (failure.mount) execFileSync("umount", ["-l", dir]);
      }
    });
  }

  for (const failure of failures) {
    it(`reads Script autosave failed: <message> when ${failure.name}`, { skip: failure.mount && !canMount ? "tmpfs cannot be mounted here (needs root)" : failure.root && process.getuid?.() !== 0 ? "needs root" : false }, async () => {
      const dir = mkdtempSync(join(work, "failing-"));
      const file = "Failing.fountain";
      if (failure.mount) execFileSync("mount", ["-t", "tmpfs", "-o", "size=512k", "tmpfs", dir]);
      try {
        writeFileSync(join(dir, file), "INT. ROOM - DAY\n");
        const dialogs = scriptedDialogs(`fail-${failures.indexOf(failure)}`);
        await withApp(x.display, async (app) => {
          await waitForMenus(app);
          await openScript(app, dialogs, join(dir, file), "Failing");
          failure.break(dir, file);
          await app.driver.execute(TYPE_AT_END, ["A change.\n"]);
          const expected = `Script autosave failed: ${failure.message(file)}`;
          await waitFor(async () => (await titleBar(app)).autosave === expected, { timeoutMs: 15000, what: `"${expected}"` }).catch(async (error) => {
            throw new Error(`${error.message}; shown: ${(await titleBar(app)).autosave}`);
          });
          assert.equal((await titleBar(app)).state, "error");
        }, { env: dialogs.env });
      } finally {
        failure.undo?.(dir);
        if (failure.mount) execFileSync("umount", ["-l", dir]);
      }
    });
  }
});
