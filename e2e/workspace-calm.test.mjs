// A calm workspace in the real program (the test build under Xvfb, WebKitGTK): a notice coming and going
// moves no menu, toolbar item or editor line; typing the first scene heading moves none of the editor's
// text; the editor breaks action lines exactly where the read view (and so the PDF) breaks them, at
// 1920x1080 and 1280x800; the status bar's misspelling buttons stay put while the counts change. Screenshots of a notice in a light and a dark theme go to
// e2e/artifacts/workspace-calm/ (not committed).
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { launchApp, startDisplay, waitFor, waitForFirstScript } from "./lib/launcher.mjs";
import { scriptedDialogs } from "./lib/scriptedDialogs.mjs";
import { chooseMenu, setMenuCheck, waitForMenus } from "./lib/writerMenus.mjs";
import { EDITOR, headingShift, noticeShift, rects, setEditorText, shiftBetween } from "./workspace-shift.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const artifacts = join(root, "e2e/artifacts/workspace-calm");
mkdirSync(artifacts, { recursive: true });

// The first line of the printed page's rule: a word that ends at the 60th column, a blank, more words.
const AT_SIXTY = "Waves crash against the rocks. MARA (30s, soaked) climbs the spiral stairs.";
const POOL = ["Waves", "crash", "against", "the", "rocks.", "MARA", "(30s,", "soaked)", "climbs", "the", "spiral"];
const OF_LENGTH = ["", "a", "an", "the", "rock", "waves", "shadow", "against", "climbing", "staircase", "lighthouse", "overlooking", "successfully"];
/** An action line whose word ends at column `length`, followed by more words. */
function endingAt(length) {
  const words = [];
  let used = 0;
  for (let i = 0; ; i++) {
    const need = length - (used ? used + 1 : 0);
    if (need <= 12) {
      words.push(OF_LENGTH[need]);
      break;
    }
    words.push(POOL[i % POOL.length]);
    used += (used ? 1 : 0) + POOL[i % POOL.length].length;
  }
  return `${words.join(" ")} and then more words follow her down the page.`;
}
const WRAP_ROWS = [AT_SIXTY, ...Array.from({ length: 11 }, (_, i) => endingAt(55 + i))];

const frames = (app) => app.driver.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
const pressMode = (app, label) =>
  app.driver.execute(`[...document.querySelectorAll(".writer-toolbar__mode")].find((b) => b.textContent === arguments[0]).click(); return true;`, [label]);

// The editor's visual rows of each action line, as the writer sees them: the characters grouped by the
// row their box sits on, each row without the blank it hangs at its end.
const editorRows = (app) =>
  app.driver.executeAsync(`const done = arguments[0];
    document.fonts.ready.then(() => {
      const rows = [...document.querySelectorAll(".cm-content .cm-line.cm-action")].filter((l) => l.textContent.trim() !== "").map((line) => {
        const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
        const out = [];
        let top = null;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          for (let i = 0; i < node.data.length; i++) {
            const range = document.createRange();
            range.setStart(node, i);
            range.setEnd(node, i + 1);
            const r = [...range.getClientRects()].find((b) => b.width > 0) ?? range.getBoundingClientRect();
            // A blank hanging past the row's end belongs to the row it ends.
            if (node.data[i] !== " " && (top === null || r.top > top + r.height / 2)) {
              out.push("");
              top = r.top;
            }
            out[out.length - 1] += node.data[i];
          }
        }
        return out.map((row) => row.trim());
      });
      done(rows);
    });`);

// The read view's rows of each line but the heading: one run per printed row, grouped by the source line.
const readRows = (app) =>
  app.driver.execute(`const lines = new Map();
    for (const run of document.querySelectorAll('.writer-read__run[data-kind="body"]')) {
      if (run.textContent.startsWith("INT. ")) continue;
      const key = run.dataset.line;
      if (!lines.has(key)) lines.set(key, []);
      lines.get(key).push(run.textContent.trim());
    }
    return [...lines.values()];`);

async function checkWrapRows(app, where) {
  const text = `INT. LIGHTHOUSE - NIGHT\n\n${WRAP_ROWS.join("\n\n")}\n`;
  WRAP_ROWS.slice(1).forEach((row, i) => assert.equal(row.indexOf(" and then more"), 55 + i));
  await setEditorText(app, text, 0);
  await pressMode(app, "Read");
  const printed = await waitFor(async () => {
    const rows = await readRows(app);
    return rows.length === WRAP_ROWS.length ? rows : null;
  }, { timeoutMs: 15_000, what: "the printed rows" });
  await pressMode(app, "Write");
  await frames(app);
  const shown = await editorRows(app);
  assert.equal(shown.length, WRAP_ROWS.length);
  WRAP_ROWS.forEach((row, i) => {
    assert.ok(printed[i].length >= 2, `${where}: line ${i} wraps in print`);
    assert.deepEqual(shown[i], printed[i], `${where}: "${row}" breaks in the editor where it breaks in print`);
  });
}

// The cursor at the end of a row sits on that row inside the column, and typing there types there.
async function checkRowEnd(app, where) {
  await setEditorText(app, `INT. LIGHTHOUSE - NIGHT\n\n${AT_SIXTY}\n`, 0);
  await frames(app);
  const at = await app.driver.execute(`${EDITOR}
    const from = view.state.doc.line(3).from;
    const end = view.coordsAtPos(from + 60, -1), start = view.coordsAtPos(from, 1), next = view.coordsAtPos(from + 61, 1);
    const content = view.contentDOM.getBoundingClientRect();
    view.dispatch({ selection: { anchor: from + 60 } });
    return { end: [end.left, end.top], start: [start.left, start.top], next: [next.left, next.top], right: content.right };`);
  assert.equal(at.end[1], at.start[1], `${where}: the end of the first row is on the first row`);
  assert.ok(at.end[0] < at.right, `${where}: and inside the editor's column`);
  assert.ok(at.next[1] > at.start[1], `${where}: the word after the blank starts the next row`);
  assert.ok(Math.abs(at.next[0] - at.start[0]) < 1, `${where}: at the column's left edge`);
  const typed = await app.driver.execute(`${EDITOR}
    view.dispatch(view.state.replaceSelection("!"));
    const line = view.state.doc.line(3);
    view.dispatch({ selection: { anchor: line.from + 31, head: line.from + 61 } });
    return { text: line.text, selected: view.state.sliceDoc(view.state.selection.main.from, view.state.selection.main.to) };`);
  assert.equal(typed.text, AT_SIXTY.slice(0, 60) + "!" + AT_SIXTY.slice(60));
  assert.equal(typed.selected, "MARA (30s, soaked) climbs the!");
}

let work;
before(() => {
  work = mkdtempSync(join(tmpdir(), "qf-calm-"));
});
after(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

for (const size of ["1920x1080", "1280x800"]) {
  describe(`the calm workspace at ${size}`, () => {
    let x;
    let app;
    let dialogs;

    before(async () => {
      x = await startDisplay({ size });
      dialogs = scriptedDialogs(work, `calm-${size}`);
      app = await launchApp({ display: x.display, env: dialogs.env });
      await waitForFirstScript(app);
      await waitForMenus(app);
    });
    after(async () => {
      await app?.close();
      await x?.stop();
    });

    it("typing the first scene heading moves none of the editor's text and no toolbar item", async () => {
      const moved = await headingShift(app, x.display);
      assert.ok(moved.compared >= 10, `the menus, the toolbar and the editor's lines are measured (${moved.compared})`);
      assert.deepEqual(moved.moved, []);
    });

    it("a notice appearing and going moves no menu, toolbar item or editor line, and covers none of them", async () => {
      await setEditorText(app, "INT. HALL - NIGHT\n\nShe waits by the door.\n\nHe does not come.\n", 0);
      for (const [label, id] of [["Daylight", "light"], ["Quill Dark", "dark"]]) {
        await chooseMenu(app, "View", "Editor theme", label);
        const { appear, go, notice, shown } = await noticeShift(app, dialogs, join(work, `Hall ${size} ${id}.fountain`));
        assert.deepEqual(appear.moved, [], `${label}: nothing moves when the notice appears`);
        assert.deepEqual(go.moved, [], `${label}: nothing moves when it goes`);
        assert.ok(appear.compared >= 10);
        assert.equal(notice.role, "status", "the notice is announced politely");
        const [left, top, right, bottom] = notice.rect;
        assert.ok(left >= 0 && top >= 0 && right <= notice.window[0] && bottom <= notice.window[1], "the notice is inside the window");
        const covered = Object.entries(shown)
          .filter(([key]) => !key.startsWith("editor line"))
          .filter(([, [l, t, w, h]]) => l < right && l + w > left && t < bottom && t + h > top)
          .map(([key]) => key);
        assert.deepEqual(covered, [], `${label}: the notice covers no menu, toolbar item or status bar button`);
        // The notice again, for its picture.
        dialogs.answer({ answer: join(work, `Hall ${size} ${id} again.fountain`), expect: "save" });
        await chooseMenu(app, "File", "Export", "Fountain");
        await waitFor(() => app.driver.execute(`return document.querySelector(".qf-notice") !== null`), { what: "the notice" });
        await frames(app);
        writeFileSync(join(artifacts, `notice-${size}-${id}.png`), await app.driver.screenshot());
        await app.driver.execute(`document.querySelector('.qf-notice button[aria-label="Dismiss"]').click(); return true;`);
      }
    });

    it("action lines of 55 to 65 characters and more break in the editor where they break in print", async () => {
      await checkWrapRows(app, size);
      await checkRowEnd(app, size);
    });
  });
}

describe("the status bar and About in the test build", () => {
  let x;
  let app;

  before(async () => {
    x = await startDisplay();
    app = await launchApp({ display: x.display });
    await waitForFirstScript(app);
    await waitForMenus(app);
  });
  after(async () => {
    await app?.close();
    await x?.stop();
  });

  it("the misspelling buttons keep their place while the counts before them grow", async () => {
    const spelling = () =>
      app.driver.execute(`const next = [...document.querySelectorAll(".writer-status-bar button")].find((b) => b.textContent === "Next misspelling");
        return next ? { words: document.querySelector('[data-testid="writer-status-words"]').textContent } : null;`);
    // Under ten words, then over: the counts before the buttons get longer.
    await setEditorText(app, "INT. HALL - NIGHT\n\nShe waits by teh door.\n", 0);
    await setMenuCheck(app, true, "View", "Check spelling");
    const first = await waitFor(() => spelling(), { timeoutMs: 120_000, intervalMs: 250, what: "the misspelling buttons" });
    const before = await rects(app);
    await app.driver.execute(`${EDITOR} view.dispatch({ changes: { from: view.state.doc.length - 1, insert: " Nobody comes, and the night goes on." } }); return true;`);
    const then = await waitFor(async () => {
      const now = await spelling();
      return now && now.words !== first.words ? now : null;
    }, { timeoutMs: 120_000, intervalMs: 250, what: "the new counts" });
    assert.ok(then.words.length > first.words.length, `${first.words}, then ${then.words}`);
    const moved = shiftBetween(before, await rects(app));
    assert.ok(Object.keys(before).some((key) => key === "status bar: Next misspelling"));
    assert.deepEqual(moved.moved.filter((m) => m.startsWith("status bar")), []);
    await setMenuCheck(app, false, "View", "Check spelling");
  });

  it("switching View › Check spelling on and off moves no line of the script", async () => {
    await setEditorText(app, "INT. HALL - NIGHT\n\nShe waits by the door.\n\nMARA\nNobody comes.\n", 0);
    const off = await rects(app);
    await setMenuCheck(app, true, "View", "Check spelling");
    await waitFor(() => app.driver.execute(`return document.querySelector(".cm-editor.writer-proofreading-on") !== null`), { what: "the spelling check on" });
    const on = await rects(app);
    await setMenuCheck(app, false, "View", "Check spelling");
    await waitFor(() => app.driver.execute(`return document.querySelector(".cm-editor.writer-proofreading-on") === null`), { what: "the spelling check off" });
    const offAgain = await rects(app);
    const lines = (moved) => moved.moved.filter((m) => m.startsWith("editor line"));
    assert.ok(Object.keys(off).filter((k) => k.startsWith("editor line")).length >= 3);
    assert.deepEqual(lines(shiftBetween(off, on)), [], "switched on");
    assert.deepEqual(lines(shiftBetween(on, offAgain)), [], "switched off");
  });

  it("About offers the automatic check in a build that can check", async () => {
    const answer = await app.driver.executeAsync(`const done = arguments[0];
      fetch("/__ipc/" + encodeURIComponent("plugin:updater|can_check"), { method: "POST", headers: { "content-type": "application/json" }, body: "{}" })
        .then((r) => r.json()).then(done, (e) => done({ failed: String(e) }));`);
    assert.deepEqual(answer, { ok: true }, "the test build carries its update key");
    await chooseMenu(app, "Help", "About QuillFrame Writer…");
    const box = await waitFor(() => app.driver.execute(`const box = document.querySelector('[role="dialog"] input[type="checkbox"]');
      return box ? { disabled: box.disabled, text: box.closest('[role="dialog"]').textContent } : null;`), { what: "About's update settings" });
    assert.equal(box.disabled, false);
    assert.ok(!box.text.includes("This build cannot check for updates."));
    await app.driver.execute(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);
  });
});
