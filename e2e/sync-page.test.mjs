// Draft sync on the page, end to end, with two real programs ("two computers"): two data folders, two
// keyrings, one fake web service on loopback. A puts a script on the service and B opens it; a save on A
// reaches B's clean editor and file quietly; a conflict shows the conflict dialog with its texts and a
// resolution loses no text; B is read-only while the draft is being edited elsewhere and can take over;
// quitting A leaves its editing session, and B's next check-in no longer shows A.
import assert from "node:assert/strict";
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, afterEach, before, describe, it } from "node:test";
import { runOnDisplay, startDisplay, waitFor } from "./lib/launcher.mjs";
import {
  badge,
  badgeHint,
  blurPage,
  checkInUntil,
  clickBadge,
  dialog,
  editorText,
  focusPage,
  openFile,
  press,
  readOnly,
  SCRIPT,
  syncComputers,
  WRITER,
  TYPE_AT_END,
  waitBadge,
  waitDialog,
} from "./lib/syncComputers.mjs";
import { chooseMenu, closeMenus, menuRows, waitForMenus } from "./lib/writerMenus.mjs";
import { startFakeWebService } from "../tools/fake-web-service/service.mjs";
import { draftControls } from "../tools/fake-web-service/routes/drafts.mjs";

const fixtures = resolve("build/test-fixtures/web-service");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const SITE_HOST = new URL(JSON.parse(readFileSync("config/build_defaults.json", "utf8")).siteBaseUrl).hostname;

let x;
let service;
let work;
let rig;
before(async () => {
  x = await startDisplay();
  service = await startFakeWebService({ dir: fixtures, port });
  work = mkdtempSync(join(tmpdir(), "qf-sync-page-"));
  rig = syncComputers({ display: x.display, service, work });
});
afterEach(() => service.reset());
after(async () => {
  await service?.close();
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const withTwoComputers = (body) => rig.withTwoComputers(body);
const shared = (two, name) => rig.shared(two, name);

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
          await focusPage(b);
          return (await editorText(b)) === SCRIPT + added;
        },
        { timeoutMs: 75_000, intervalMs: 2_000, what: "the quiet pull on B" },
      );
      await waitFor(() => readFileSync(pathB, "utf8") === SCRIPT + added, { what: "B's file" });
    });
  });

  const DESK = "\nFROM THE DESK\n";
  const LAPTOP = "\nFROM THE LAPTOP\n";
  const copiesOf = (prefix) => readdirSync(work).filter((name) => name.startsWith(prefix));
  const PAUSED = ["PUT /drafts/{id}/source", "GET /drafts/{id}", "POST /drafts/{id}/session"];

  /**
   * Both computers change the script while the service is paused (every draft request cut off, so neither
   * knows of the other's editing lock): each saves, fails to reach the service, and syncs again once it
   * answers. Whichever reaches it first stores its text; the other ("this computer" below) is left with the
   * conflict dialog open. Answers the paths, both computers' parts and the dialog's texts.
   */
  async function conflict(computers, name) {
    const { a, b } = computers;
    const paths = await shared(computers, name);
    for (const route of PAUSED) service.script(route, { refuse: true });
    for (const app of [a, b]) {
      await checkInUntil(app, async () => !(await readOnly(app)), "editable while the service is paused");
    }
    await b.driver.execute(TYPE_AT_END, [LAPTOP]);
    await a.driver.execute(TYPE_AT_END, [DESK]);
    await chooseMenu(a, "File", "Save");
    await chooseMenu(b, "File", "Save");
    for (const app of [a, b]) await waitBadge(app, "Can't reach QuillFrame");
    for (const route of PAUSED) service.unscript(route);
    await chooseMenu(a, "File", "Sync now");
    await chooseMenu(b, "File", "Sync now");
    const parts = [
      { app: a, path: paths.pathA, prefix: `a-${name}`, text: SCRIPT + DESK },
      { app: b, path: paths.pathB, prefix: `b-${name}`, text: SCRIPT + LAPTOP },
    ];
    const mine = await waitFor(
      async () => {
        for (const part of parts) {
          if (await dialog(part.app, "desktop-sync-conflict-title")) return part;
          if ((await badge(part.app)) === "Conflict") await clickBadge(part.app);
        }
        return null;
      },
      { timeoutMs: 30_000, what: "the conflict dialog on one computer" },
    );
    const theirs = parts.find((part) => part !== mine);
    assert.equal(service.state.drafts.get(paths.draftId).fountain_source, theirs.text, "the other computer's text went up");
    return { ...paths, mine, theirs, shown: await dialog(mine.app, "desktop-sync-conflict-title") };
  }
  /** In step again: synced, or read-only while the computer that won edits. */
  const waitInStep = (app) =>
    waitFor(async () => ["Synced", "Updated from QuillFrame"].includes(await badge(app)) || (await badge(app))?.startsWith("Being edited on "), {
      timeoutMs: 15_000,
      what: "in step with the draft",
    });

  it("a conflict made on both computers shows the conflict dialog; keeping the website's keeps both texts", async () => {
    await withTwoComputers(async (computers) => {
      const { mine, theirs, shown } = await conflict(computers, "theirs");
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
      assert.equal(await badge(mine.app), "Conflict");
      await press(mine.app, "desktop-sync-conflict-title", "Keep the website's");
      await waitFor(async () => (await editorText(mine.app)) === theirs.text, { timeoutMs: 15_000, what: "the website's text" });
      await waitInStep(mine.app);
      const copies = copiesOf(`${mine.prefix} (this computer's copy `);
      assert.equal(copies.length, 1, readdirSync(work).join(", "));
      assert.equal(readFileSync(join(work, copies[0]), "utf8"), mine.text);
      assert.equal(readFileSync(mine.path, "utf8"), theirs.text);
    });
  });

  it("keeping this computer's text sends it up with the replaced text kept in the draft's history", async () => {
    await withTwoComputers(async (computers) => {
      const { mine, theirs, draftId } = await conflict(computers, "mine");
      await press(mine.app, "desktop-sync-conflict-title", "Keep this computer's");
      await waitFor(() => service.state.drafts.get(draftId).fountain_source === mine.text, { timeoutMs: 15_000, what: "this computer's text on the service" });
      await waitInStep(mine.app);
      const draft = service.state.drafts.get(draftId);
      assert.deepEqual(draft.snapshots, [theirs.text], "the replaced text is kept as a snapshot");
      const push = service.requestsTo("PUT", `/drafts/${draftId}/source`).at(-1);
      assert.equal(push.json.snapshot_replaced, true);
      assert.equal(readFileSync(mine.path, "utf8"), mine.text);
    });
  });

  it("saving the website's text as a copy keeps it beside the file and sends this computer's text up", async () => {
    await withTwoComputers(async (computers) => {
      const { mine, theirs, draftId } = await conflict(computers, "copy");
      await press(mine.app, "desktop-sync-conflict-title", "Save the website's as a copy");
      await waitFor(() => service.state.drafts.get(draftId).fountain_source === mine.text, { timeoutMs: 15_000, what: "this computer's text on the service" });
      await waitInStep(mine.app);
      const copies = copiesOf(`${mine.prefix} (QuillFrame copy `);
      assert.equal(copies.length, 1, readdirSync(work).join(", "));
      assert.equal(readFileSync(join(work, copies[0]), "utf8"), theirs.text);
      assert.equal(readFileSync(mine.path, "utf8"), mine.text);
    });
  });

  it("a deleted draft stops syncing and leads to Stop syncing", async () => {
    await withTwoComputers(async (computers) => {
      const { b } = computers;
      const { pathB, draftId } = await shared(computers, "deleted");
      service.state.drafts.delete(draftId);
      await chooseMenu(b, "File", "Sync now");
      await waitBadge(b, "Sync problem");
      await clickBadge(b);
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
      await clickBadge(b);
      await waitBadge(b, "Synced");
      assert.equal(await readOnly(b), false);
      assert.equal(service.state.sessions.get(draftId).holder, [...service.state.keys.keys()][1], "B holds the lock");
    });
  });

  // A keystroke as the editor takes it: refused while the editor is read-only.
  const TYPE_IF_EDITABLE = `const view = document.querySelector(".cm-content").cmTile.root.view;
    if (view.state.readOnly || view.contentDOM.getAttribute("contenteditable") === "false") return false;
    view.dispatch({ changes: { from: view.state.doc.length, insert: arguments[0] }, userEvent: "input.type" }); return true;`;

  it("a window brought to the front right after the other computer's save keeps a line typed at once, or refuses it", async () => {
    await withTwoComputers(async (computers) => {
      const { a, b } = computers;
      const { pathA, draftId } = await shared(computers, "front");
      const [keyA, keyB] = [...service.state.keys.keys()];
      service.state.deviceLabels.set(keyA, "Desk");
      service.state.deviceLabels.set(keyB, "Laptop");
      const draft = () => service.state.drafts.get(draftId);
      const outcomes = [];
      for (let round = 0; round < 3; round += 1) {
        // A edits, its window in front.
        await blurPage(b);
        await checkInUntil(
          a,
          async () => {
            if ((await badge(a))?.startsWith("Being edited on ")) await clickBadge(a);
            return service.state.sessions.get(draftId)?.holder === keyA && !(await readOnly(a)) && (await editorText(a)) === draft().fountain_source;
          },
          "A holding the editing lock on the draft's text",
        );
        // A's window goes behind; B takes over, writes a line and saves; its push is stored.
        await bEdits(computers);
        const theirs = `${draft().fountain_source}\nLAPTOP ${round}\n`;
        await b.driver.execute(TYPE_AT_END, [`\nLAPTOP ${round}\n`]);
        await chooseMenu(b, "File", "Save");
        await waitFor(() => draft().fountain_source === theirs, { timeoutMs: 15_000, what: "B's push stored" });
        // A's window comes to the front and the writer types at once, then saves.
        const mine = `\nDESK ${round}\n`;
        await focusPage(a);
        const typed = await a.driver.execute(TYPE_IF_EDITABLE, [mine]);
        await chooseMenu(a, "File", "Save");
        outcomes.push(typed);
        if (typed) {
          // Accepted: it must end in A's file or in the draft, and nowhere be dropped.
          await waitFor(() => readFileSync(pathA, "utf8").includes(mine) || draft().fountain_source.includes(mine), {
            timeoutMs: 20_000,
            what: `A's line of round ${round} kept`,
          });
          break;
        }
        // Refused: A took B's text and shows who edits.
        await checkInUntil(a, async () => (await editorText(a)) === theirs && (await badge(a)) === "Being edited on Laptop", "A showing B's text, read-only");
        assert.equal(readFileSync(pathA, "utf8"), theirs);
        assert.equal(await readOnly(a), true);
      }
      assert.deepEqual(outcomes, [false, false, false], "the window took typing on a text older than the draft's");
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
      await blurPage(b);
      await checkInUntil(
        a,
        async () => {
          if ((await badge(a))?.startsWith("Being edited on ")) await clickBadge(a);
          return session()?.holder === keyA;
        },
        "A holding the editing lock",
      );
      await checkInUntil(b, async () => (await badge(b)) === "Being edited on Desk", "B showing that A edits");
      assert.equal(await readOnly(b), true);
      assert.match(await badgeHint(b), /open on Desk, where it is being edited/);
      assert.ok(session().members.has(keyB));

      await rig.quit(a);
      assert.equal(a.status(), 0, a.output());
      const leaves = service.requestsTo("DELETE", `/drafts/${draftId}/session`);
      assert.ok(leaves.some((r) => r.headers.authorization === `Bearer ${keyA}`), "A left the draft's session");
      assert.equal(session()?.members.has(keyA), false);

      // B's window comes to the front; its check-in no longer names A, and the script is editable again.
      await checkInUntil(b, async () => (await badge(b)) === "Synced" && !(await readOnly(b)), "B no longer showing A", 45_000);
      assert.doesNotMatch(await badgeHint(b), /Desk/);
    });
  });

  /** B holds the draft's editing lock and its script is editable (A's window behind). */
  async function bEdits({ a, b }) {
    await blurPage(a);
    const keyB = [...service.state.keys.keys()][1];
    await checkInUntil(
      b,
      async () => {
        if ((await badge(b))?.startsWith("Being edited on ")) await clickBadge(b);
        const draftId = [...service.state.drafts.keys()][0];
        return service.state.sessions.get(draftId)?.holder === keyB && !(await readOnly(b));
      },
      "B holding the editing lock",
    );
  }

  it("a clean file behind its draft pulls what another file of this computer pushed, and never sends its older text", async () => {
    await withTwoComputers(async (computers) => {
      const { b, dialogsB } = computers;
      const { pathB, draftId } = await shared(computers, "two");
      // The same draft saved again on B, into a second file, which is then open.
      const second = join(work, "b-two-second.fountain");
      dialogsB.answer({ answer: second, expect: "save" });
      await chooseMenu(b, "File", "Open from QuillFrame…");
      await waitDialog(b, "desktop-sync-open-from-title", "the open-from dialog");
      await waitFor(
        () =>
          b.driver.execute(`const main = document.querySelector("button[data-draft-id]");
            const another = main?.parentElement.querySelectorAll("button")[1];
            if (!another || another.disabled) return false;
            another.click();
            return true;`),
        { timeoutMs: 15_000, what: 'the draft\'s "Save another copy…"' },
      );
      await waitFor(async () => existsSync(second) && (await b.driver.execute("return document.title")).includes("b-two-second"), {
        timeoutMs: 15_000,
        what: "the second file open on B",
      });
      await waitBadge(b, "Synced");

      const line = "\nB writes in the second file.\n";
      await bEdits(computers);
      await b.driver.execute(TYPE_AT_END, [line]);
      await chooseMenu(b, "File", "Save");
      const draft = () => service.state.drafts.get(draftId);
      await waitFor(() => draft().fountain_source === SCRIPT + line, { timeoutMs: 15_000, what: "the second file's push" });
      await waitBadge(b, "Synced");

      // The first file, clean but behind, takes the draft's text; its own older text never goes up.
      await openFile(b, dialogsB, pathB);
      await waitFor(async () => (await editorText(b)) === SCRIPT + line && readFileSync(pathB, "utf8") === SCRIPT + line, {
        timeoutMs: 30_000,
        what: "the first file pulling the draft",
      });
      await waitInStep(b);
      assert.equal(draft().fountain_source, SCRIPT + line);
      assert.equal(draft().older_pushes, 0);
      const pushes = service.requestsTo("PUT", `/drafts/${draftId}/source`).map((r) => r.json.fountain_source);
      assert.deepEqual(pushes, [SCRIPT + line]);
    });
  });

  const MINE = `${SCRIPT}\nB's line.\n`;
  const WEBSITE = `${SCRIPT}\nThe website's line.\n`;
  /** B types while the draft changes on the website, then saves: its push meets the website's text. */
  async function websiteConflict(computers, name) {
    const { b } = computers;
    const paths = await shared(computers, name);
    await bEdits(computers);
    await b.driver.execute(TYPE_AT_END, ["\nB's line.\n"]);
    draftControls["draft-edit"](service.state, { id: paths.draftId, fountain_source: WEBSITE });
    await chooseMenu(b, "File", "Save");
    await waitFor(
      async () => {
        if ((await badge(b)) === "Conflict") await clickBadge(b);
        return dialog(b, "desktop-sync-conflict-title");
      },
      { timeoutMs: 30_000, what: "the conflict dialog" },
    );
    return paths;
  }

  it("a conflict answered with the website's text is not asked again, and the equal texts stay in step", async () => {
    await withTwoComputers(async (computers) => {
      const { b } = computers;
      const { pathB, draftId } = await websiteConflict(computers, "once");
      const draft = () => service.state.drafts.get(draftId);
      const website = WEBSITE;
      await press(b, "desktop-sync-conflict-title", "Keep the website's");
      const answered = Date.now();
      const answeredAt = service.requests.length;
      await waitFor(async () => (await editorText(b)) === website && readFileSync(pathB, "utf8") === website, {
        timeoutMs: 15_000,
        what: "the website's text on B",
      });
      // Until B has checked in and asked for the draft again after the answer, nothing asks again.
      const asked = [];
      await checkInUntil(
        b,
        async () => {
          const open = await b.driver.execute(
            `const box = document.querySelector('[role="dialog"][aria-labelledby="desktop-sync-conflict-title"]');
             return box ? [...box.querySelectorAll("button[data-choice]")].map((button) => button.disabled) : null;`,
          );
          const label = await badge(b);
          // While the answer is carried out the dialog stays, its buttons disabled: that is not asking.
          if (open ? open.includes(false) : label === "Conflict") asked.push({ open, label, at: Date.now() - answered });
          const later = service.requests.slice(answeredAt);
          return (
            later.some((r) => r.method === "POST" && r.path === `/drafts/${draftId}/session`) &&
            later.some((r) => r.method === "GET" && r.path === `/drafts/${draftId}`) &&
            ["Synced", "Updated from QuillFrame"].includes(await badge(b))
          );
        },
        "B checking in and asking for the draft after the answer",
        60_000,
      );
      assert.deepEqual(asked, []);
      assert.equal(draft().fountain_source, website);
      assert.equal(readFileSync(pathB, "utf8"), website);
    });
  });

  it("a conflict answered with this computer's text whose push fails is not asked again: Sync now sends that text", async () => {
    await withTwoComputers(async (computers) => {
      const { b } = computers;
      const { pathB, draftId } = await websiteConflict(computers, "answered");
      service.script("PUT /drafts/{id}/source", { status: 503, body: { error: "The service is busy." } }, { times: 1 });
      await press(b, "desktop-sync-conflict-title", "Keep this computer's");
      await waitBadge(b, "Sync problem");
      await chooseMenu(b, "File", "Sync now");
      const draft = () => service.state.drafts.get(draftId);
      await waitFor(
        async () => {
          assert.equal(await dialog(b, "desktop-sync-conflict-title"), null, "the conflict asked again");
          assert.notEqual(await badge(b), "Conflict");
          return draft().fountain_source === MINE && (await badge(b)) === "Synced";
        },
        { timeoutMs: 30_000, what: "this computer's text on the service" },
      );
      assert.deepEqual(draft().snapshots, [WEBSITE], "the replaced text is kept in the draft's history");
      assert.equal(readFileSync(pathB, "utf8"), MINE);
    });
  });
});

describe("draft sync under crashes and broken folders", () => {
  const dataFolder = (home) => join(home, "com.quillframe.writer");
  const storeOf = (home) => join(dataFolder(home), "sync-links.json");
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  const hiddenTemps = (folder) => readdirSync(folder).filter((name) => name.startsWith(".") && name.endsWith(".tmp"));
  const NANOS = "1733990400123456789";

  /** One connected computer; answers its program, a script put on the service from it, and the draft's id. */
  async function putOn(computers, name) {
    const app = computers.apps[0];
    const path = join(work, `a-${name}.fountain`);
    writeFileSync(path, SCRIPT);
    await openFile(app, computers.dialogs[0], path);
    await chooseMenu(app, "File", "Put this script on QuillFrame…");
    await waitDialog(app, "desktop-sync-link-title", "the link dialog");
    await press(app, "desktop-sync-link-title", "Put on QuillFrame");
    await waitBadge(app, "Synced");
    const draft = [...service.state.drafts.values()].at(-1);
    return { path, draftId: draft.id };
  }

  const saveText = async (app, added) => {
    await app.driver.execute(TYPE_AT_END, [added]);
    await chooseMenu(app, "File", "Save");
  };

  /** The files beside the script: none empty, each one of the texts that ever existed whole. */
  function checkWhole(prefix, texts, what) {
    const files = readdirSync(work).filter((name) => name.startsWith(prefix));
    for (const name of files) {
      const text = readFileSync(join(work, name), "utf8");
      assert.notEqual(text, "", `${what}: ${name} is empty`);
      assert.ok(texts.has(text), `${what}: ${name} holds a text that never existed whole: ${JSON.stringify(text.slice(-60))}`);
    }
    return files;
  }

  /**
   * Dead programs' temporary files planted in the data folder and, when the dead program had begun writing
   * beside its scripts (its run is recorded), beside the script.
   */
  function plantStaleTemps(home, pid, name) {
    const planted = [join(dataFolder(home), `.sync-links.json.${pid}.${NANOS}.tmp`)];
    if (existsSync(join(dataFolder(home), "runs", String(pid)))) planted.push(join(work, `.a-${name}.fountain.${pid}.${NANOS}.tmp`));
    for (const path of planted) writeFileSync(path, SCRIPT, { mode: 0o644 });
    return planted;
  }

  it("a store that cannot be written while the program runs turns the next save into a sync problem, never a conflict", async () => {
    await rig.withComputers(1, async (computers) => {
      const app = computers.apps[0];
      const home = computers.homes[0];
      const { path, draftId } = await putOn(computers, "store-folder");
      // The store is replaced by a folder: every write of it fails (as root too, unlike a read-only mode).
      rmSync(storeOf(home));
      mkdirSync(storeOf(home));
      const first = "\nFIRST SAVE\n";
      await saveText(app, first);
      await waitFor(() => service.state.drafts.get(draftId).fountain_source === SCRIPT + first, { timeoutMs: 15_000, what: "the first push" });
      await waitBadge(app, "Sync problem");
      const second = "\nSECOND SAVE\n";
      await saveText(app, second);
      await waitFor(() => service.state.drafts.get(draftId).fountain_source === SCRIPT + first + second, { timeoutMs: 15_000, what: "the second push" });
      await sleep(1_000);
      assert.equal(await badge(app), "Sync problem");
      assert.equal(await dialog(app, "desktop-sync-conflict-title"), null);
      // The store can be written again: Sync now ends in step, with no copy made.
      rmSync(storeOf(home), { recursive: true });
      await chooseMenu(app, "File", "Sync now");
      await waitBadge(app, "Synced");
      const links = JSON.parse(readFileSync(storeOf(home), "utf8")).links;
      assert.equal(Object.values(links)[0].baseUpdatedAt, service.state.drafts.get(draftId).updated_at);
      assert.deepEqual(readdirSync(work).filter((n) => n.startsWith("a-store-folder")), ["a-store-folder.fountain"]);
      assert.equal(readFileSync(path, "utf8"), SCRIPT + first + second);
    });
  });

  it("the store is rewritten 0600 after a symbolic link to a readable file stood in its place", async () => {
    await rig.withComputers(1, async (computers) => {
      const app = computers.apps[0];
      const home = computers.homes[0];
      const { draftId } = await putOn(computers, "store-link");
      const elsewhere = join(dataFolder(home), "elsewhere.json");
      writeFileSync(elsewhere, readFileSync(storeOf(home)), { mode: 0o644 });
      const before = readFileSync(elsewhere, "utf8");
      rmSync(storeOf(home));
      symlinkSync(elsewhere, storeOf(home));
      await saveText(app, "\nAFTER THE LINK\n");
      await waitFor(() => service.state.drafts.get(draftId).fountain_source.endsWith("AFTER THE LINK\n"), { timeoutMs: 15_000, what: "the push" });
      await waitBadge(app, "Synced");
      const stat = lstatSync(storeOf(home));
      assert.ok(stat.isFile(), "a regular file, not the link");
      assert.equal(stat.mode & 0o777, 0o600);
      assert.equal(readFileSync(elsewhere, "utf8"), before, "the linked-to file is not written through");
      assert.equal(statSync(elsewhere).mode & 0o777, 0o644);
    });
  });

  it("an unreadable store is kept aside and the writer is told where, once", async () => {
    await rig.withComputers(1, async (computers) => {
      const app = computers.apps[0];
      const home = computers.homes[0];
      const { path } = await putOn(computers, "store-broken");
      writeFileSync(storeOf(home), "{ this is not the record", { mode: 0o600 });
      await openFile(app, computers.dialogs[0], path);
      const aside = join(dataFolder(home), "sync-links.corrupt.json");
      const banner = await waitFor(
        () => app.driver.execute(`return [...document.querySelectorAll(".qf-notice")].map((n) => n.textContent).join(" ") || null;`),
        { timeoutMs: 15_000, what: "the notice" },
      );
      assert.ok(banner.includes("could not be read, so scripts on this computer stopped syncing"), banner);
      assert.ok(banner.includes(`\u201c${aside}\u201d`), banner);
      assert.equal(readFileSync(aside, "utf8"), "{ this is not the record");
      await waitBadge(app, "Not on QuillFrame");
    });
  });

  // Each choice is answered and the program killed a moment later, at several delays: every copy is whole or
  // absent (never empty), the script holds one whole text, and what the kill left behind is gone after start.
  const CHOICES = [
    { answer: "Keep this computer's", copy: null },
    { answer: "Keep the website's", copy: "(this computer's copy " },
    { answer: "Save the website's as a copy", copy: "(QuillFrame copy " },
  ];
  const DELAYS = [0, 40, 300];
  for (const [c, { answer, copy }] of CHOICES.entries()) {
    it(`kill -9 right after "${answer}" leaves each copy whole or absent, and no leftovers after start`, { timeout: 600_000 }, async () => {
      await rig.withComputers(1, async (computers) => {
        const name = `kill-${c}`;
        const { path, draftId } = await putOn(computers, name);
        const texts = new Set([SCRIPT]);
        let answers = 0;
        for (const [d, delay] of DELAYS.entries()) {
          let app = computers.apps[0];
          if ((await badge(app)) !== "Conflict") {
            const theirs = `${service.state.drafts.get(draftId).fountain_source}\nTHE WEBSITE ${d}\n`;
            draftControls["draft-edit"](service.state, { id: draftId, fountain_source: theirs });
            await app.driver.execute(TYPE_AT_END, [`\nTHE DESK ${d}\n`]);
            texts.add(theirs);
            texts.add(await editorText(app));
            await chooseMenu(app, "File", "Save");
          }
          await waitFor(
            async () => (await dialog(app, "desktop-sync-conflict-title")) || ((await badge(app)) === "Conflict" && (await clickBadge(app)) && null),
            { timeoutMs: 30_000, what: "the conflict dialog" },
          );
          await press(app, "desktop-sync-conflict-title", answer);
          answers += 1;
          await sleep(delay);
          let planted = [];
          app = await computers.crash(0, {
            before: (deadPid) => {
              const files = checkWhole(`a-${name}`, texts, `${answer}, killed after ${delay} ms`);
              if (copy) assert.ok(files.filter((f) => f.includes(copy)).length <= answers, files.join(", "));
              planted = plantStaleTemps(computers.homes[0], deadPid, name);
            },
          });
          // The first program saved beside its script before the kill: its run was recorded.
          if (d === 0) assert.equal(planted.length, 2, "a program that saved beside its script had recorded its run");
          await waitFor(() => planted.every((p) => !existsSync(p)) && hiddenTemps(work).length === 0 && hiddenTemps(dataFolder(computers.homes[0])).length === 0, {
            timeoutMs: 15_000,
            what: "the temporary files of dead programs removed at start",
          });
          // The reopened script syncs on: in step, or the conflict still to answer.
          await waitFor(async () => ["Synced", "Updated from QuillFrame", "Conflict"].includes(await badge(app)), { timeoutMs: 30_000, what: "the reopened script syncing" });
          texts.add(readFileSync(path, "utf8"));
          checkWhole(`a-${name}`, texts, `${answer}, after the restart`);
        }
        // Answered once more without a kill, the choice completes: its copy is there, whole.
        const app = computers.apps[0];
        if ((await badge(app)) === "Conflict") {
          await waitFor(async () => (await dialog(app, "desktop-sync-conflict-title")) || ((await clickBadge(app)) && null), { timeoutMs: 15_000, what: "the conflict dialog" });
          await press(app, "desktop-sync-conflict-title", answer);
          answers += 1;
        }
        await waitFor(async () => ["Synced", "Updated from QuillFrame"].includes(await badge(app)), { timeoutMs: 30_000, what: "in step" });
        const files = checkWhole(`a-${name}`, texts, `${answer}, at the end`);
        const copies = files.filter((f) => copy && f.includes(copy));
        if (copy) assert.ok(copies.length >= 1 && copies.length <= answers, files.join(", "));
        else assert.deepEqual(files, [`a-${name}.fountain`]);
      });
    });
  }

  it('kill -9 after "Open from QuillFrame…" leaves the new file whole or absent', { timeout: 600_000 }, async () => {
    await rig.withComputers(1, async (computers) => {
      const draftText = `${SCRIPT}\n${"MARA counts the tips.\n".repeat(2000)}`;
      draftControls["seed-draft"](service.state, { draft: { title: "Tips", fountain_source: draftText }, userId: WRITER.id });
      // A script of this folder is open first, so the folder is one the program writes to.
      const base = join(work, "opened-base.fountain");
      writeFileSync(base, SCRIPT);
      await openFile(computers.apps[0], computers.dialogs[0], base);
      for (const [d, delay] of [0, 40, 300, 1_000].entries()) {
        const app = computers.apps[0];
        await waitForMenus(app);
        await waitFor(
          async () => {
            const open = (await menuRows(app, "File")).find((row) => row.label === "Open from QuillFrame…");
            await closeMenus(app);
            return open && !open.disabled;
          },
          { timeoutMs: 30_000, what: "Open from QuillFrame… enabled" },
        );
        const target = join(work, `opened-${d}.fountain`);
        computers.dialogs[0].answer({ answer: target, expect: "save" });
        await chooseMenu(app, "File", "Open from QuillFrame…");
        await waitDialog(app, "desktop-sync-open-from-title", "the open-from dialog");
        // A new file each time: "Save another copy…" once the draft already has a file here.
        await waitFor(
          () =>
            app.driver.execute(`const main = document.querySelector("button[data-draft-id]");
              if (!main || main.disabled) return false;
              const another = main.parentElement.querySelectorAll("button")[1];
              (another ?? main).click();
              return true;`),
          { timeoutMs: 15_000, what: "the draft's button" },
        );
        await sleep(delay);
        let planted = [];
        await computers.crash(0, {
          before: (deadPid) => {
            checkWhole("opened-", new Set([draftText, SCRIPT]), `opened, killed after ${delay} ms`);
            planted = plantStaleTemps(computers.homes[0], deadPid, `opened-${d}`);
          },
        });
        await waitFor(() => planted.every((p) => !existsSync(p)) && hiddenTemps(work).length === 0, {
          timeoutMs: 15_000,
          what: "the temporary files of dead programs removed at start",
        });
      }
      // The last kill came a second after the click: by then the draft's file was there, whole.
      assert.equal(readFileSync(join(work, "opened-3.fountain"), "utf8"), draftText);
    });
  });
});

describe("a window back in front while the draft is checked", () => {
  const CHECK_IN = "POST /drafts/{id}/session";
  const EDITOR = `const view = document.querySelector(".cm-content").cmTile.root.view;`;
  const notices = (app) => app.driver.execute(`return [...document.querySelectorAll(".qf-notice p")].map((p) => p.textContent);`);

  /**
   * A script put on the service from `app`, its cursor at the end; the window goes behind and comes back
   * once the last check-in is old enough for a new one, which the service answers `delayMs` late. Answers
   * once the script waits read-only for it.
   */
  async function waitingForCheckIn(app, dialogs, name, delayMs) {
    const path = join(work, `${name}.fountain`);
    writeFileSync(path, SCRIPT);
    await openFile(app, dialogs, path);
    await chooseMenu(app, "File", "Put this script on QuillFrame…");
    await waitDialog(app, "desktop-sync-link-title", "the link dialog");
    await press(app, "desktop-sync-link-title", "Put on QuillFrame");
    await waitBadge(app, "Synced");
    await app.driver.execute(`${EDITOR} view.dispatch({ selection: { anchor: view.state.doc.length } }); view.focus(); return true;`);
    await blurPage(app);
    await new Promise((done) => setTimeout(done, 2_500));
    service.script(CHECK_IN, { pass: true, delayMs }, { times: 1 });
    await rig.frontWindow(app);
    await focusPage(app);
    await waitFor(() => readOnly(app), { what: "the script read-only while it is checked" });
    return path;
  }

  const TYPED = "typed during wait";
  const typeDuringWait = async (app) => {
    await runOnDisplay(x.display, "xdotool", ["type", "--delay", "40", TYPED]);
    assert.equal(await readOnly(app), true, "typed during the wait");
    await waitFor(async () => (await notices(app)).some((text) => text.includes(`Kept to add when it ends: \u201c${TYPED}\u201d`)), {
      what: "the typing quoted as kept",
    });
  };

  it("keys typed while the check-in is slow are shown over the text, then reach the editor and the file", async () => {
    await rig.withComputers(1, async ({ apps: [app], dialogs: [dialogs] }) => {
      const path = await waitingForCheckIn(app, dialogs, "held-keys", 5_000);
      await runOnDisplay(x.display, "xdotool", ["type", "--delay", "40", "Held"]);
      await runOnDisplay(x.display, "xdotool", ["key", "Return"]);
      await runOnDisplay(x.display, "xdotool", ["type", "--delay", "40", "keys"]);
      assert.equal(await readOnly(app), true, "typed during the wait");
      await waitFor(async () => (await notices(app)).some((text) => text.startsWith("Checking QuillFrame") && text.includes("Held \u21b5 keys")), {
        what: "the held keys shown over the text",
      });
      await waitFor(async () => !(await readOnly(app)) && (await editorText(app)) === `${SCRIPT}Held\nkeys`, {
        timeoutMs: 20_000,
        what: "the held keys in the editor",
      });
      await chooseMenu(app, "File", "Save");
      await waitFor(() => readFileSync(path, "utf8") === `${SCRIPT}Held\nkeys`, { what: "the held keys in the file" });
    });
  });

  it("Quit while the check-in is slow asks about the typing held meanwhile; kept, it reaches the file", async () => {
    await rig.withComputers(1, async ({ apps: [app], dialogs: [dialogs] }) => {
      const path = await waitingForCheckIn(app, dialogs, "held-quit", 9_000);
      await typeDuringWait(app);
      // Ctrl+Q during the wait: the unsaved-changes question comes, and "Keep editing" keeps the program.
      dialogs.answer({ answer: false, expect: "message" });
      await rig.pressQuit();
      const asked = await waitFor(() => dialogs.transcript().find((d) => d.dialog === "message" && d.title === "Unsaved changes"), {
        timeoutMs: 15_000,
        what: "the unsaved-changes question at Quit",
      });
      assert.equal(asked.answer, false);
      assert.equal(app.running(), true, "the program quit with typing held");
      await waitFor(async () => !(await readOnly(app)) && (await editorText(app)) === `${SCRIPT}${TYPED}`, {
        timeoutMs: 20_000,
        what: "the held typing in the editor",
      });
      await chooseMenu(app, "File", "Save");
      await waitFor(() => readFileSync(path, "utf8") === `${SCRIPT}${TYPED}`, { what: "the held typing in the file" });
      await rig.quit(app);
      assert.equal(app.status(), 0, app.output());
    });
  });

  it("kill -9 while the check-in is slow leaves the typing held meanwhile in the recovery copy, recovered at the next start", async () => {
    await rig.withComputers(1, async (computers) => {
      const [app] = computers.apps;
      const path = await waitingForCheckIn(app, computers.dialogs[0], "held-kill", 9_000);
      await typeDuringWait(app);
      const recovery = join(computers.homes[0], "com.quillframe.writer", "recovery");
      const copied = () =>
        existsSync(recovery) && readdirSync(recovery).some((name) => name.endsWith(".json") && readFileSync(join(recovery, name), "utf8").includes(TYPED));
      // The copy must come while the typing is still held: once the wait is over it is in the editor, and
      // any copy has it.
      const { waiting } = await waitFor(
        async () => {
          const still = (await readOnly(app)) && (await editorText(app)) === SCRIPT;
          return copied() ? { waiting: still } : null;
        },
        { timeoutMs: 15_000, what: "the held typing in a recovery copy" },
      );
      assert.equal(waiting, true, "the copy came only once the wait was over");
      // Killed during the wait; started again, the recovery question is answered "Recover" (no scripted
      // answer).
      const again = await computers.crash(0);
      await waitFor(async () => (await editorText(again)) === `${SCRIPT}${TYPED}`, { timeoutMs: 20_000, what: "the held typing recovered" });
      const questions = computers.dialogs[0].transcript().filter((d) => d.dialog === "message");
      assert.ok(questions.some((d) => d.title === "Recover unsaved changes"), JSON.stringify(questions));
      assert.equal(readFileSync(path, "utf8"), SCRIPT, "the file keeps its text until the writer saves");
    });
  });
});
