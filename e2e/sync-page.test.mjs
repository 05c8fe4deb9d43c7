// Draft sync on the page, end to end, with two real programs ("two computers"): two data folders, two
// keyrings, one fake web service on loopback. A puts a script on the service and B opens it; a save on A
// reaches B's clean editor and file quietly; a conflict shows the conflict dialog with its texts and a
// resolution loses no text; B is read-only while the draft is being edited elsewhere and can take over;
// quitting A leaves its editing session, and B's next check-in no longer shows A.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, afterEach, before, describe, it } from "node:test";
import { startDisplay, waitFor } from "./lib/launcher.mjs";
import {
  badge,
  badgeHint,
  blurPage,
  checkInUntil,
  clickBadge,
  dialog,
  editorText,
  focusPage,
  press,
  readOnly,
  SCRIPT,
  syncComputers,
  TYPE_AT_END,
  waitBadge,
  waitDialog,
} from "./lib/syncComputers.mjs";
import { chooseMenu } from "./lib/writerMenus.mjs";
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
});
