// Draft sync on the page, end to end, with two real programs ("two computers"): two data folders, two
// keyrings, one fake web service on loopback. A puts a script on the service and B opens it; a save on A
// reaches B's clean editor and file quietly; a conflict shows the conflict dialog with its texts and a
// resolution loses no text; B is read-only while the draft is being edited elsewhere and can take over;
// quitting A leaves its editing session, and B's next check-in no longer shows A.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, afterEach, before, describe, it } from "node:test";
import { freshDataHome, runOnDisplay, startDisplay, waitFor, withApp } from "./lib/launcher.mjs";
import { installRecordingBrowser } from "./lib/recordingBrowser.mjs";
import { scriptedDialogs } from "./lib/scriptedDialogs.mjs";
import { chooseMenu, waitForMenus } from "./lib/writerMenus.mjs";
import { startFakeWebService } from "../tools/fake-web-service/service.mjs";
import { approve } from "../tools/fake-web-service/routes/account.mjs";
import { draftControls } from "../tools/fake-web-service/routes/drafts.mjs";

const fixtures = resolve("build/test-fixtures/web-service");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const SITE_HOST = new URL(JSON.parse(readFileSync("config/build_defaults.json", "utf8")).siteBaseUrl).hostname;
const WRITER = { id: "user-7", email: "anna@example.com" };
const SCRIPT = "Title: Night Shift\n\nINT. DINER - NIGHT\n\nMARA wipes the counter.\n";

let x;
let service;
let work;
before(async () => {
  x = await startDisplay();
  service = await startFakeWebService({ dir: fixtures, port });
  work = mkdtempSync(join(tmpdir(), "qf-sync-page-"));
});
afterEach(() => service.reset());
after(async () => {
  await service?.close();
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const EDITOR_TEXT = `return document.querySelector(".cm-content").cmTile.root.view.state.doc.toString();`;
const TYPE_AT_END = `const view = document.querySelector(".cm-content").cmTile.root.view;
view.dispatch({ changes: { from: view.state.doc.length, insert: arguments[0] }, userEvent: "input.type" }); return true;`;
const editorText = (app) => app.driver.execute(EDITOR_TEXT);
const badge = (app) => app.driver.execute(`return document.querySelector(".writer-title-bar__versions")?.textContent ?? null;`);
const badgeHint = (app) => app.driver.execute(`return document.querySelector(".writer-title-bar__versions")?.getAttribute("title") ?? null;`);
const readOnly = (app) => app.driver.execute(`return document.querySelector(".cm-content")?.getAttribute("contenteditable") === "false";`);

/** A dialog's texts and buttons by its title id, or null while it is closed. */
const dialog = (app, titleId) =>
  app.driver.execute(
    `const box = document.querySelector('[role="dialog"][aria-labelledby="' + arguments[0] + '"]');
     if (!box) return null;
     return { title: box.querySelector("#" + arguments[0]).textContent, text: box.textContent,
       buttons: [...box.querySelectorAll("button")].map((b) => b.getAttribute("aria-label") ?? b.textContent.trim()) };`,
    [titleId],
  );
const waitDialog = (app, titleId, what) => waitFor(() => dialog(app, titleId), { timeoutMs: 15_000, what });

/** Clicks the first button of a dialog whose text starts with `label`. */
async function press(app, titleId, label) {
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

async function connect(app) {
  await waitForMenus(app);
  await chooseMenu(app, "File", "Connect to QuillFrame…");
  await press(app, "desktop-account-title", "Connect in browser");
  const code = await waitFor(
    () => app.driver.execute(`return document.querySelector('[role="dialog"] [aria-label^="Code "]')?.textContent ?? null;`),
    { timeoutMs: 15_000, what: "the link code" },
  );
  approve(service.state, code, WRITER);
  await waitFor(async () => (await dialog(app, "desktop-account-title"))?.title === "QuillFrame account", { timeoutMs: 15_000, what: "connected" });
  await press(app, "desktop-account-title", "Close");
}

async function openFile(app, dialogs, path) {
  dialogs.answer({ answer: path, expect: "open" });
  await chooseMenu(app, "File", "Open…");
  await waitFor(async () => (await editorText(app)) === readFileSync(path, "utf8"), { timeoutMs: 10_000, what: `${path} in the editor` });
}

const waitBadge = (app, label, timeoutMs = 15_000) =>
  waitFor(async () => ((await badge(app)) === label ? label : null), { timeoutMs, what: `the badge "${label}"` });

/** Fires the page's window focus (the engine checks in at once when 2 s have passed since the last one). */
const focusPage = (app) => app.driver.execute(`window.dispatchEvent(new Event("focus")); return true;`);

/** Brings the page's window to the front every 2.5 s until `check` holds: each time a check-in goes out. */
const checkInUntil = (app, check, what, timeoutMs = 30_000) =>
  waitFor(
    async () => {
      await focusPage(app);
      return check();
    },
    { timeoutMs, intervalMs: 2_500, what },
  );

/** Quits a program the way the writer does: its window in front, then Ctrl+Q (the native menu's Quit). */
async function quit(app) {
  const ids = await waitFor(async () => (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--pid", String(app.pid)]).catch(() => "")).trim(), {
    what: "the program's window",
  });
  const id = ids.split("\n").at(-1);
  await runOnDisplay(x.display, "xdotool", ["windowraise", id]);
  await runOnDisplay(x.display, "xdotool", ["mousemove", "--window", id, "600", "400"]);
  await runOnDisplay(x.display, "xdotool", ["windowfocus", "--sync", id]);
  await runOnDisplay(x.display, "xdotool", ["key", "ctrl+q"]);
  await waitFor(() => !app.running(), { timeoutMs: 15_000, what: "the program to quit" });
}

/** Two programs, each connected to the same account. */
async function withTwoComputers(body) {
  const homes = [freshDataHome(), freshDataHome()];
  const dialogs = homes.map((_, i) => scriptedDialogs(work, `computer-${i}-${Date.now()}`));
  homes.forEach((home) => installRecordingBrowser(home));
  await withApp(
    x.display,
    (a) =>
      withApp(
        x.display,
        async (b) => {
          await connect(a);
          await connect(b);
          await body({ a, b, dialogsA: dialogs[0], dialogsB: dialogs[1] });
        },
        { dataHome: homes[1], env: dialogs[1].env },
      ),
    { dataHome: homes[0], env: dialogs[0].env },
  );
}

/** A script put on the service from A and opened on B; answers the two paths. */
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

describe("draft sync between two computers", () => {
  it("puts a script on the service from A, opens it on B, and a save on A reaches B's clean editor quietly", async () => {
    await withTwoComputers(async (computers) => {
      const { a, b } = computers;
      const { pathA, pathB } = await shared(computers, "quiet");
      const added = "\nMARA\nWe close at two.\n";
      await a.driver.execute(TYPE_AT_END, [added]);
      await chooseMenu(a, "File", "Save");
      await waitFor(() => [...service.state.drafts.values()][0].fountain_source === SCRIPT + added, { timeoutMs: 15_000, what: "the push" });
      assert.equal(readFileSync(pathA, "utf8"), SCRIPT + added);
      // B asks again when its window comes to the front (at most every 15 s) or within a minute.
      await waitFor(
        async () => {
          await b.driver.execute(`window.dispatchEvent(new Event("focus")); return true;`);
          return (await editorText(b)) === SCRIPT + added;
        },
        { timeoutMs: 75_000, intervalMs: 2_000, what: "the quiet pull on B" },
      );
      await waitFor(() => readFileSync(pathB, "utf8") === SCRIPT + added, { what: "B's file" });
    });
  });

  /**
   * Both computers change the script: B's change waits unsaved (so nothing comes down into it quietly) while
   * A's goes up; B's save then finds the draft changed. (Pausing the service instead left it to chance which
   * computer's retry reached it first once it answered again.)
   */
  async function conflict(computers, name) {
    const { a, b } = computers;
    const paths = await shared(computers, name);
    await b.driver.execute(TYPE_AT_END, [LAPTOP]);
    await a.driver.execute(TYPE_AT_END, [DESK]);
    await chooseMenu(a, "File", "Save");
    await waitFor(() => service.state.drafts.get(paths.draftId).fountain_source === SCRIPT + DESK, { timeoutMs: 15_000, what: "A's push" });
    await chooseMenu(b, "File", "Save");
    await chooseMenu(b, "File", "Sync now");
    return { ...paths, shown: await waitDialog(b, "desktop-sync-conflict-title", "the conflict dialog") };
  }
  const DESK = "\nFROM THE DESK\n";
  const LAPTOP = "\nFROM THE LAPTOP\n";
  const copiesOf = (prefix) => readdirSync(work).filter((name) => name.startsWith(prefix));

  it("a conflict made on both computers shows the conflict dialog; keeping the website's keeps both texts", async () => {
    await withTwoComputers(async (computers) => {
      const { b } = computers;
      const { pathB, shown } = await conflict(computers, "theirs");
      assert.equal(shown.title, "This script changed in two places");
      for (const text of [
        "This computer:",
        "The website:",
        "\u201cNight Shift\u201d on QuillFrame, changed ",
        `The website's text is kept in the draft's History on ${SITE_HOST}.`,
        "This computer's text is first saved as a copy beside the file.",
        "The website's text is saved as a new file beside this one, then this computer's text goes up.",
        "Press Escape to decide later. Nothing is lost and this script keeps saving on this computer. Syncing waits until you choose.",
      ]) {
        assert.ok(shown.text.includes(text), `${text} in ${shown.text}`);
      }
      assert.equal(await badge(b), "Conflict");
      await press(b, "desktop-sync-conflict-title", "Keep the website's");
      await waitFor(async () => (await editorText(b)) === SCRIPT + DESK, { timeoutMs: 15_000, what: "the website's text on B" });
      await waitBadge(b, "Synced");
      const copies = copiesOf("b-theirs (this computer's copy ");
      assert.equal(copies.length, 1, readdirSync(work).join(", "));
      assert.equal(readFileSync(join(work, copies[0]), "utf8"), SCRIPT + LAPTOP);
      assert.equal(readFileSync(pathB, "utf8"), SCRIPT + DESK);
    });
  });

  it("keeping this computer's text sends it up with the replaced text kept in the draft's history", async () => {
    await withTwoComputers(async (computers) => {
      const { b } = computers;
      const { pathB, draftId } = await conflict(computers, "mine");
      await press(b, "desktop-sync-conflict-title", "Keep this computer's");
      await waitBadge(b, "Synced");
      const draft = service.state.drafts.get(draftId);
      assert.equal(draft.fountain_source, SCRIPT + LAPTOP);
      assert.equal(draft.snapshots, 1, "the replaced text is kept as a snapshot");
      const push = service.requestsTo("PUT", `/drafts/${draftId}/source`).at(-1);
      assert.equal(push.json.snapshot_replaced, true);
      assert.equal(readFileSync(pathB, "utf8"), SCRIPT + LAPTOP);
    });
  });

  it("saving the website's text as a copy keeps it beside the file and sends this computer's text up", async () => {
    await withTwoComputers(async (computers) => {
      const { b } = computers;
      const { pathB, draftId } = await conflict(computers, "copy");
      await press(b, "desktop-sync-conflict-title", "Save the website's as a copy");
      await waitBadge(b, "Synced");
      const copies = copiesOf("b-copy (QuillFrame copy ");
      assert.equal(copies.length, 1, readdirSync(work).join(", "));
      assert.equal(readFileSync(join(work, copies[0]), "utf8"), SCRIPT + DESK);
      assert.equal(service.state.drafts.get(draftId).fountain_source, SCRIPT + LAPTOP);
      assert.equal(readFileSync(pathB, "utf8"), SCRIPT + LAPTOP);
    });
  });

  it("a deleted draft stops syncing and leads to Stop syncing", async () => {
    await withTwoComputers(async (computers) => {
      const { b } = computers;
      const { pathB, draftId } = await shared(computers, "deleted");
      service.state.drafts.delete(draftId);
      await chooseMenu(b, "File", "Sync now");
      await waitBadge(b, "Sync problem");
      await b.driver.execute(`document.querySelector(".writer-title-bar__versions").click(); return true;`);
      const details = await waitDialog(b, "desktop-sync-details-title", "the details dialog");
      assert.equal(details.title, "Syncing stopped");
      assert.ok(details.text.includes(`This draft was deleted on ${SITE_HOST}. Your file is untouched.`), details.text);
      assert.deepEqual(details.buttons, ["Close", "Stop syncing this file"]);
      await press(b, "desktop-sync-details-title", "Stop syncing this file");
      await waitDialog(b, "desktop-sync-stop-title", "the stop-syncing question");
      await press(b, "desktop-sync-stop-title", "Stop syncing");
      await waitBadge(b, "Not on QuillFrame");
      assert.equal(readFileSync(pathB, "utf8"), SCRIPT);
    });
  });

  it("B is read-only while the draft is edited elsewhere and can take over", async () => {
    await withTwoComputers(async (computers) => {
      const { b } = computers;
      const { draftId } = await shared(computers, "presence");
      // Another computer, the Desk, holds the draft's editing lock.
      draftControls.session(service.state, { id: draftId, lock: { label: "Desk", kind: "desktop" } });
      await checkInUntil(b, async () => (await badge(b)) === "Being edited on Desk", "editing elsewhere on B");
      assert.equal(await readOnly(b), true);
      await b.driver.execute(`document.querySelector(".writer-title-bar__versions").click(); return true;`);
      await waitBadge(b, "Synced");
      assert.equal(await readOnly(b), false);
      assert.equal(service.state.sessions.get(draftId).holder, [...service.state.keys.keys()][1], "B holds the lock");
    });
  });

  it("quitting A leaves its editing session and B, at its next check-in, stops showing A", async () => {
    await withTwoComputers(async (computers) => {
      const { a, b } = computers;
      const { draftId } = await shared(computers, "quit");
      // Each computer linked with a key of its own; the service names them by these labels.
      const [keyA, keyB] = [...service.state.keys.keys()];
      service.state.deviceLabels.set(keyA, "Desk");
      service.state.deviceLabels.set(keyB, "Laptop");
      const session = () => service.state.sessions.get(draftId);
      // A edits: it checks in wanting to edit, taking over when B happened to get the lock first.
      await b.driver.execute(`window.dispatchEvent(new Event("blur")); return true;`);
      await checkInUntil(
        a,
        async () => {
          if ((await badge(a))?.startsWith("Being edited on ")) await a.driver.execute(`document.querySelector(".writer-title-bar__versions").click(); return true;`);
          return session()?.holder === keyA;
        },
        "A holding the editing lock",
      );
      await checkInUntil(b, async () => (await badge(b)) === "Being edited on Desk", "B showing that A edits");
      assert.equal(await readOnly(b), true);
      assert.match(await badgeHint(b), /open on Desk, where it is being edited/);
      assert.ok(session().members.has(keyB));

      await quit(a);
      assert.equal(a.status(), 0, a.output());
      const leaves = service.requestsTo("DELETE", `/drafts/${draftId}/session`);
      assert.ok(leaves.some((r) => r.headers.authorization === `Bearer ${keyA}`), "A left the draft's session");
      assert.equal(session()?.members.has(keyA), false);

      // B's window comes to the front; its check-in no longer names A, and the script is editable again.
      await checkInUntil(b, async () => (await badge(b)) === "Synced" && !(await readOnly(b)), "B no longer showing A", 45_000);
      assert.doesNotMatch(await badgeHint(b), /Desk/);
    });
  });
});
