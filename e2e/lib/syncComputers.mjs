// Two real programs ("two computers": two data folders, two keyrings) linked to one account of the fake web
// service, and what a test does with them as the writer would: read the editor, the title bar's sync badge
// and the dialogs, type, press buttons, bring a window to the front, quit.
import assert from "node:assert/strict";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshDataHome, launchApp, runOnDisplay, waitFor, waitForFirstScript } from "./launcher.mjs";
import { installRecordingBrowser } from "./recordingBrowser.mjs";
import { scriptedDialogs } from "./scriptedDialogs.mjs";
import { chooseMenu, waitForMenus } from "./writerMenus.mjs";
import { approve } from "../../tools/fake-web-service/routes/account.mjs";

export const WRITER = { id: "user-7", email: "anna@example.com" };
export const SCRIPT = "Title: Night Shift\n\nINT. DINER - NIGHT\n\nMARA wipes the counter.\n";

// Null until the editor is there: a program started again (after a kill) runs its first script before it.
const EDITOR_TEXT = `return document.querySelector(".cm-content")?.cmTile.root.view.state.doc.toString() ?? null;`;
/** Runs in the page: types `arguments[0]` at the end of the script, as a keystroke would. */
export const TYPE_AT_END = `const view = document.querySelector(".cm-content").cmTile.root.view;
view.dispatch({ changes: { from: view.state.doc.length, insert: arguments[0] }, userEvent: "input.type" }); return true;`;
export const editorText = (app) => app.driver.execute(EDITOR_TEXT);
export const badge = (app) => app.driver.execute(`return document.querySelector(".writer-title-bar__versions")?.textContent ?? null;`);
export const badgeHint = (app) => app.driver.execute(`return document.querySelector(".writer-title-bar__versions")?.getAttribute("title") ?? null;`);
export const clickBadge = (app) => app.driver.execute(`document.querySelector(".writer-title-bar__versions").click(); return true;`);
export const readOnly = (app) => app.driver.execute(`return document.querySelector(".cm-content")?.getAttribute("contenteditable") === "false";`);

/** A dialog's texts and buttons by its title id, or null while it is closed. */
export const dialog = (app, titleId) =>
  app.driver.execute(
    `const box = document.querySelector('[role="dialog"][aria-labelledby="' + arguments[0] + '"]');
     if (!box) return null;
     return { title: box.querySelector("#" + arguments[0]).textContent, text: box.textContent,
       buttons: [...box.querySelectorAll("button")].map((b) => b.getAttribute("aria-label") ?? b.textContent.trim()) };`,
    [titleId],
  );
export const waitDialog = (app, titleId, what) => waitFor(() => dialog(app, titleId), { timeoutMs: 15_000, what });

/** Clicks the first button of a dialog whose text starts with `label`. */
export async function press(app, titleId, label) {
  const pressed = await app.driver.execute(
    `const box = document.querySelector('[role="dialog"][aria-labelledby="' + arguments[0] + '"]');
     const button = box && [...box.querySelectorAll("button")].find((b) => (b.getAttribute("aria-label") ?? b.textContent.trim()).startsWith(arguments[1]));
     if (!button || button.disabled) return false;
     button.click();
     return true;`,
    [titleId, label],
  );
  assert.ok(pressed, `the button "${label}" of ${titleId}`);
}

export const waitBadge = (app, label, timeoutMs = 15_000) =>
  waitFor(async () => ((await badge(app)) === label ? label : null), { timeoutMs, what: `the badge "${label}"` });

/** Fires the page's window focus (the engine checks in at once when 2 s have passed since the last one). */
export const focusPage = (app) => app.driver.execute(`window.dispatchEvent(new Event("focus")); return true;`);
/** The window goes behind another: the page stops wanting to edit at its check-ins. */
export const blurPage = (app) => app.driver.execute(`window.dispatchEvent(new Event("blur")); return true;`);

/** Brings the page's window to the front every 2.5 s until `check` holds: each time a check-in goes out. */
export const checkInUntil = (app, check, what, timeoutMs = 30_000) =>
  waitFor(
    async () => {
      await focusPage(app);
      return check();
    },
    { timeoutMs, intervalMs: 2_500, what },
  );

export async function openFile(app, dialogs, path) {
  dialogs.answer({ answer: path, expect: "open" });
  await chooseMenu(app, "File", "Open…");
  await waitFor(async () => (await editorText(app)) === readFileSync(path, "utf8"), { timeoutMs: 10_000, what: `${path} in the editor` });
}

/** The helpers that need the display, the fake service and the work folder of a test file. */
export function syncComputers({ display, service, work }) {
  async function connect(app) {
    await waitForMenus(app);
    await chooseMenu(app, "File", "Connect to QuillFrame…");
    // The dialog's module may still be loading when the menu is chosen right after start.
    await waitDialog(app, "desktop-account-title", "the account dialog");
    await press(app, "desktop-account-title", "Connect in browser");
    const code = await waitFor(
      () => app.driver.execute(`return document.querySelector('[role="dialog"] [aria-label^="Code "]')?.textContent ?? null;`),
      { timeoutMs: 15_000, what: "the link code" },
    );
    approve(service.state, code, WRITER);
    await waitFor(async () => (await dialog(app, "desktop-account-title"))?.title === "QuillFrame account", { timeoutMs: 15_000, what: "connected" });
    await press(app, "desktop-account-title", "Close");
  }

  async function start(dataHome, env) {
    const app = await launchApp({ display, dataHome, env });
    try {
      await waitForFirstScript(app);
    } catch (error) {
      await app.close().catch(() => undefined);
      throw error;
    }
    return app;
  }

  /**
   * `count` programs, each with a data folder, keyring and scripted dialogs of its own, connected to the
   * same account with a key of its own. `computers.apps[i]` is the running program; `computers.crash(i)`
   * kills it (kill -9), runs `before(deadPid)`, and starts it again over the same data folder and keyring,
   * answering the new one.
   */
  async function withComputers(count, body, { connected = true } = {}) {
    const homes = Array.from({ length: count }, () => freshDataHome());
    const dialogs = homes.map((_, i) => scriptedDialogs(work, `computer-${i}-${Date.now()}`));
    homes.forEach((home) => installRecordingBrowser(home));
    const apps = [];
    const computers = {
      apps,
      homes,
      dialogs,
      async crash(i, { before = () => undefined } = {}) {
        const old = apps[i];
        if (old.running()) process.kill(old.pid, "SIGKILL");
        await waitFor(() => !old.running(), { timeoutMs: 10_000, what: "the killed program to end" });
        apps[i] = null;
        await old.close({ keepData: true });
        await before(old.pid);
        // The new program reads its scripted answers from the start: only answers given from now on count.
        writeFileSync(dialogs[i].env.QF_TEST_DIALOGS, "");
        apps[i] = await start(homes[i], dialogs[i].env);
        return apps[i];
      },
    };
    let failure = null;
    try {
      for (const [i, home] of homes.entries()) apps[i] = await start(home, dialogs[i].env);
      if (connected) for (const app of apps) await connect(app);
      await body(computers);
    } catch (error) {
      failure = error;
    }
    // The last started ends first; every data folder goes, and a leftover process still fails the test.
    for (let i = apps.length - 1; i >= 0; i -= 1) {
      if (apps[i]) await apps[i].close().catch((error) => (failure ??= error));
      rmSync(homes[i], { recursive: true, force: true });
    }
    if (failure) throw failure;
  }

  /** Two programs, each connected to the same account with a key of its own. */
  async function withTwoComputers(body) {
    await withComputers(2, (computers) =>
      body({
        a: computers.apps[0],
        b: computers.apps[1],
        dialogsA: computers.dialogs[0],
        dialogsB: computers.dialogs[1],
        computers,
      }),
    );
  }

  /** A script put on the service from A and opened on B; answers the two paths and the draft's id. */
  async function shared({ a, b, dialogsA, dialogsB }, name) {
    const pathA = join(work, `a-${name}.fountain`);
    const pathB = join(work, `b-${name}.fountain`);
    writeFileSync(pathA, SCRIPT);
    await openFile(a, dialogsA, pathA);
    await chooseMenu(a, "File", "Put this script on QuillFrame…");
    await waitDialog(a, "desktop-sync-link-title", "the link dialog");
    await press(a, "desktop-sync-link-title", "Put on QuillFrame");
    await waitBadge(a, "Synced");
    const [draft] = [...service.state.drafts.values()];
    assert.equal(draft.fountain_source, SCRIPT);
    assert.equal(draft.title, "Night Shift");

    await chooseMenu(b, "File", "Open from QuillFrame…");
    await waitDialog(b, "desktop-sync-open-from-title", "the open-from dialog");
    dialogsB.answer({ answer: pathB, expect: "save" });
    await waitFor(() => b.driver.execute(`const button = document.querySelector("button[data-draft-id]"); if (!button || button.disabled) return false; button.click(); return true;`), {
      timeoutMs: 15_000,
      what: "the draft's button",
    });
    await waitFor(async () => (await editorText(b)) === SCRIPT, { timeoutMs: 15_000, what: "the draft on B" });
    await waitBadge(b, "Synced");
    assert.equal(readFileSync(pathB, "utf8"), SCRIPT);
    return { pathA, pathB, draftId: draft.id };
  }

  /** Quits a program the way the writer does: its window in front, then Ctrl+Q (the native menu's Quit). */
  async function quit(app) {
    await frontWindow(app);
    await pressQuit();
    // The exit status is written once the program's keyring has ended too.
    await waitFor(() => !app.running() && app.status() !== null, { timeoutMs: 15_000, what: "the program to quit" });
  }

  /** Brings the program's window to the front with the keyboard's focus; answers the window. */
  async function frontWindow(app) {
    const ids = await waitFor(async () => (await runOnDisplay(display, "xdotool", ["search", "--onlyvisible", "--pid", String(app.pid)]).catch(() => "")).trim(), {
      what: "the program's window",
    });
    const id = ids.split("\n").at(-1);
    await runOnDisplay(display, "xdotool", ["windowraise", id]);
    await runOnDisplay(display, "xdotool", ["mousemove", "--window", id, "600", "400"]);
    await runOnDisplay(display, "xdotool", ["windowfocus", "--sync", id]);
    return id;
  }

  /** Ctrl+Q on the window in front (brought there with `frontWindow`); the program may still ask first. */
  async function pressQuit() {
    await runOnDisplay(display, "xdotool", ["key", "ctrl+q"]);
  }

  return { connect, withComputers, withTwoComputers, shared, quit, frontWindow, pressQuit };
}
