// A calm workspace in the real program (the test build under Xvfb, WebKitGTK): a notice coming and going
// moves no menu, toolbar item or editor line; the notices of Export › Fountain and › PDF at the end of a
// 60-scene script leave the caret's line and the script's end clear; typing the first scene heading moves
// none of the editor's text; a new, empty script's scene column names itself and closes from its toggle;
// the editor breaks action and dialogue lines exactly where the read view (and so the PDF) breaks them,
// hyphens, dashes, runs of blanks and no-break spaces near the edge too, at 1920x1080 and 1280x800; the
// status bar's misspelling buttons stay put while the counts change. Screenshots of a notice in a light
// and a dark theme go to e2e/artifacts/workspace-calm/ (not committed).
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { launchApp, runOnDisplay, startDisplay, waitFor, waitForFirstScript } from "./lib/launcher.mjs";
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
// What joins the word that ends at the column to the next: the page breaks after a hyphen, around a dash
// and at a run of blanks (which hangs at the break) just as the editor does; a no-break space holds.
const JOINS = ["-", "—", "   ", "\u00a0"];
const joined = (line, join) => line.replace(" and then", `${join}and then`);
const EDGE_ROWS = JOINS.flatMap((join) => Array.from({ length: 11 }, (_, i) => joined(endingAt(55 + i), join)));
// Speeches (35 columns) whose word ends at columns 30 to 40, with the same joins, and a word longer than
// the column.
const SPEECH_ROWS = [
  ...["", ...JOINS].flatMap((join) => Array.from({ length: 11 }, (_, i) => joined(endingAt(30 + i), join))),
  `I kept this light on for ${"well-meaning".repeat(4)} fools like you.`,
];
const ACTION_ROWS = [...WRAP_ROWS, ...EDGE_ROWS, `She reads the sign ${"LIGHTHOUSEKEEPER".repeat(5)} twice.`];

const frames = (app) => app.driver.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
const pressMode = (app, label) =>
  app.driver.execute(`[...document.querySelectorAll(".writer-toolbar__mode")].find((b) => b.textContent === arguments[0]).click(); return true;`, [label]);

// The editor's visual rows of each action line, as the writer sees them: the characters grouped by the
// row their box sits on, each row without the blank it hangs at its end.
const editorRows = (app) =>
  app.driver.executeAsync(`const done = arguments[0];
    document.fonts.ready.then(() => {
      const rows = [...document.querySelectorAll(".cm-content .cm-line.cm-action, .cm-content .cm-line.cm-dialogue")].filter((l) => l.textContent.trim() !== "").map((line) => {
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

// The read view's rows of each line but the heading and the cues: one run per printed row, grouped by the
// source line.
const readRows = (app) =>
  app.driver.execute(`const lines = new Map();
    for (const run of document.querySelectorAll('.writer-read__run[data-kind="body"]')) {
      if (run.textContent.startsWith("INT. ") || run.textContent.startsWith("MARA")) continue;
      const key = run.dataset.line;
      if (!lines.has(key)) lines.set(key, []);
      lines.get(key).push(run.textContent.trim());
    }
    return [...lines.values()];`);

// The editor draws only the lines near its viewport: the lines go in a few at a time.
const inBatches = (rows, size) => Array.from({ length: Math.ceil(rows.length / size) }, (_, i) => rows.slice(i * size, (i + 1) * size));
const WRAP_BATCHES = [
  ...inBatches(ACTION_ROWS, 8).map((rows) => ({ rows, text: rows.join("\n\n") })),
  ...inBatches(SPEECH_ROWS, 6).map((rows) => ({ rows, text: rows.map((row) => `MARA\n${row}`).join("\n\n") })),
];

async function checkWrapRows(app, where) {
  WRAP_ROWS.slice(1).forEach((row, i) => assert.equal(row.indexOf(" and then more"), 55 + i));
  for (const { rows: lines, text } of WRAP_BATCHES) {
    await setEditorText(app, `INT. LIGHTHOUSE - NIGHT\n\n${text}\n`, 0);
    await pressMode(app, "Read");
    const printed = await waitFor(async () => {
      const rows = await readRows(app);
      // The read view of this batch: every printed character of each line, the blanks aside.
      const bare = (text) => text.replace(/\s/g, "");
      return rows.length === lines.length && rows.every((row, i) => bare(row.join("")) === bare(lines[i])) ? rows : null;
    }, { timeoutMs: 15_000, what: "the printed rows" });
    await pressMode(app, "Write");
    await frames(app);
    const shown = await editorRows(app);
    assert.equal(shown.length, lines.length);
    lines.forEach((row, i) => {
      assert.ok(printed[i].length >= 2, `${where}: ${JSON.stringify(row)} wraps in print`);
      assert.deepEqual(shown[i], printed[i], `${where}: ${JSON.stringify(row)} breaks in the editor where it breaks in print`);
    });
  }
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


// Where the scene numbers and the spelling marks sit beside the lines they belong to: each number's top
// and its heading's, each mark's top and its misspelt line's; the character width the editor works with
// beside a character's drawn width, and whether the fitted width is on.
const GUTTER_PLACES = `${EDITOR}
  const top = (e) => Math.round(e.getBoundingClientRect().top * 10) / 10;
  const headings = [...document.querySelectorAll(".cm-content .cm-line.cm-scene-heading")];
  const numbers = [...document.querySelectorAll(".cm-scene-gutter .cm-gutterElement")]
    .filter((e) => getComputedStyle(e).visibility !== "hidden" && /^\\d+$/.test(e.textContent))
    .map((e) => ({ what: "number " + e.textContent, gutter: top(e), line: headings[Number(e.textContent) - 1] ? top(headings[Number(e.textContent) - 1]) : null }));
  const misspelt = [...document.querySelectorAll(".cm-content .cm-line")].filter((l) => l.textContent.includes("teh"));
  const marks = [...document.querySelectorAll(".cm-gutter-lint .cm-gutterElement")].filter((e) => e.querySelector(".cm-lint-marker"))
    .map((e, i) => ({ what: "mark " + (i + 1), gutter: top(e), line: misspelt[i] ? top(misspelt[i]) : null }));
  const text = document.createTreeWalker(headings[0], NodeFilter.SHOW_TEXT).nextNode();
  const range = document.createRange();
  range.setStart(text, 0);
  range.setEnd(text, 10);
  return { numbers, marks, charWidth: view.defaultCharacterWidth, measuredWidth: range.getBoundingClientRect().width / 10,
    fit: document.querySelector(".writer-cm6-shell--fit") !== null };`;

// The status bar's items ([left, top, width, height]) once it quotes a line starting with `quoted`, counts
// the scenes and pages of the script shown (the parse behind them comes after a pause, so the counts of the
// script before can still stand a moment) and the spelling check's place shows (or not) as asked.
const STATUS_ITEMS = `const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * 10) / 10); };
  const bar = document.querySelector('[data-testid="writer-status-bar"]');
  const preview = bar.querySelector(".writer-status-bar__preview");
  if (!preview || !preview.textContent.startsWith('"' + arguments[0])) return null;
  const counted = (id) => bar.querySelector('[data-testid="writer-status-' + id + '"]').textContent;
  if (counted("scene") !== "Scene 1/1" || counted("page") !== "Page 1/1") return null;
  const place = bar.querySelector(".writer-status-bar__spelling");
  const shown = place && getComputedStyle(place).visibility === "visible" && bar.querySelector('[role="status"]') !== null;
  if (arguments[1] !== null && shown !== arguments[1]) return null;
  const out = { preview: box(preview) };
  for (const id of ["element", "scene", "line", "page", "words", "chars"]) out[id] = box(bar.querySelector('[data-testid="writer-status-' + id + '"]'));
  if (shown) out["spelling status"] = box(bar.querySelector('[role="status"]'));
  return out;`;
/** Of a one-scene, one-page script. */
const statusItems = async (app, quoted, spelling = null) => {
  await frames(app);
  return waitFor(() => app.driver.execute(STATUS_ITEMS, [quoted, spelling]), { timeoutMs: 60_000, what: `the status bar quoting ${quoted}` });
};

// The script: 60 scenes, the last line an action line of 118 characters, the caret at its end.
const LAST_LINE = "She turns off the lamps, takes the keys from its hook by the door and steps out into the rain, leaving the house dark.";
function sixtyScenes() {
  const scenes = Array.from(
    { length: 60 },
    (_, i) => `INT. HARBOUR HOUSE ${i + 1} - NIGHT\n\nMara crosses to the window and looks out at the boats.\n\nMARA\nThey should have been back by now.\n`,
  );
  return `${scenes.join("\n")}\n${LAST_LINE}`;
}

// One line of the editor against the notices: its characters under a notice's rectangle, outside the
// editor's view, and across (left to right) a notice's span; where its last row ends above the view's
// bottom. The caret's line, or the script's last with `last`.
const LINE_UNDER_NOTICES = `${EDITOR}
  const notices = [...document.querySelectorAll(".qf-notice")].map((n) => n.getBoundingClientRect()).filter((r) => r.width > 0);
  const doc = view.state.doc;
  const line = arguments[0] ? doc.line(doc.lines) : doc.lineAt(view.state.selection.main.head);
  const scroller = view.scrollDOM.getBoundingClientRect();
  const viewBottom = scroller.top + view.scrollDOM.clientHeight;
  const at = view.domAtPos(line.from).node;
  const element = (at.nodeType === 1 ? at : at.parentElement).closest(".cm-line");
  let chars = 0, covered = 0, hidden = 0, across = 0, bottom = -Infinity;
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.data.length; i++) {
      if (node.data[i] === " ") continue;
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = [...range.getClientRects()].find((b) => b.width > 0) ?? range.getBoundingClientRect();
      chars++;
      bottom = Math.max(bottom, r.bottom);
      if (notices.some((n) => r.left < n.right && r.right > n.left)) across++;
      if (notices.some((n) => r.left < n.right && r.right > n.left && r.top < n.bottom && r.bottom > n.top)) covered++;
      if (r.top < scroller.top || r.bottom > viewBottom) hidden++;
    }
  }
  return { text: line.text, chars, covered, hidden, across, notices: notices.length, aboveViewBottom: viewBottom - bottom };`;

const lineUnderNotices = (app, last = false) => app.driver.execute(LINE_UNDER_NOTICES, [last]);

/** The caret to the script's end, scrolled there as Ctrl+End leaves it, with the editor scrolled up first. */
const caretToEnd = async (app) => {
  await app.driver.execute(`${EDITOR} view.scrollDOM.scrollTop = 0; view.scrollDOM.dispatchEvent(new Event("scroll")); return true;`);
  await frames(app);
  await app.driver.execute(`${EDITOR} view.dispatch({ selection: { anchor: view.state.doc.length }, scrollIntoView: true }); view.focus(); return true;`);
  await frames(app);
};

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

    it("after Export › Fountain and › PDF at the end of a 60-scene script, the caret's line and the script's end come clear of the notice", async () => {
      assert.equal(LAST_LINE.length, 118);
      const text = sixtyScenes();
      await app.driver.execute(`${EDITOR} view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: arguments[0] } }); return true;`, [text]);
      for (const [kind, name] of [["Fountain", "Sixty.fountain"], ["PDF", "Sixty.pdf"]]) {
        await caretToEnd(app);
        const before = await lineUnderNotices(app);
        assert.equal(before.text, LAST_LINE);
        assert.equal(before.hidden, 0, `${kind}: the caret's line shows before the export`);
        assert.ok(before.aboveViewBottom < 60, `${kind}: and sits at the bottom of the editor (${before.aboveViewBottom} px above its end)`);

        dialogs.answer({ answer: join(work, `${size} ${name}`), expect: "save" });
        await chooseMenu(app, "File", "Export", kind);
        await waitFor(() => app.driver.execute(`return [...document.querySelectorAll(".qf-notice")].some((n) => n.textContent.includes(arguments[0]))`, [name]), {
          timeoutMs: 60_000,
          what: `the notice of the ${kind} export`,
        });
        // The notice is down; the caret's line comes clear of it within a few frames.
        const shown = await waitFor(async () => {
          const now = await lineUnderNotices(app);
          return now.covered === 0 && now.hidden === 0 ? now : null;
        }, { timeoutMs: 10_000, what: `the caret's line clear of the ${kind} notice` }).catch(async (error) => {
          throw new Error(`${error.message}; now ${JSON.stringify(await lineUnderNotices(app))}`);
        });
        assert.equal(shown.notices, 1);
        assert.ok(shown.across > 0, `${kind}: the notice lies across the line's column (${shown.across} of ${shown.chars} characters)`);

        // Scrolled as far down as the editor goes, the last line is above the notice too.
        await app.driver.execute(`${EDITOR} view.scrollDOM.scrollTop = view.scrollDOM.scrollHeight; return true;`);
        await frames(app);
        const end = await lineUnderNotices(app, true);
        assert.deepEqual([end.text, end.covered, end.hidden], [LAST_LINE, 0, 0], `${kind}: the script's end scrolls clear of the notice`);
        await app.driver.execute(`document.querySelector('.qf-notice button[aria-label="Dismiss"]').click(); return true;`);
        await waitFor(() => app.driver.execute(`return document.querySelector(".qf-notice") === null`), { what: "the notice dismissed" });
      }
    });

    it("the status bar's items keep their places while the current line changes length and the spelling check is switched", async () => {
      const short = "INT. HALL - NIGHT\n\nShe waits.\n\nHe does not come, and the rain goes on over the harbour all through the night.\n";
      await setEditorText(app, short, short.indexOf("She"));
      const first = await statusItems(app, "She waits.");
      await app.driver.execute(`${EDITOR} view.dispatch({ selection: { anchor: arguments[0] } }); return true;`, [short.indexOf("He does")]);
      const longer = await statusItems(app, "He does not come");
      await setMenuCheck(app, true, "View", "Check spelling");
      const spelling = await statusItems(app, "He does not come", true);
      await setMenuCheck(app, false, "View", "Check spelling");
      const off = await statusItems(app, "He does not come", false);
      const placesOf = (items) => Object.fromEntries(Object.entries(items).filter(([key]) => !key.startsWith("spelling")));
      assert.ok(Object.keys(placesOf(first)).length >= 7, `the bar's items are measured (${Object.keys(first)})`);
      assert.deepEqual(shiftBetween(placesOf(first), longer).moved, [], `${size}: a longer current line moves no item`);
      assert.deepEqual(shiftBetween(placesOf(longer), spelling).moved, [], `${size}: the spelling check switched on moves no item`);
      assert.deepEqual(shiftBetween(spelling, off).moved, [], `${size}: and switched off`);
    });

    it("View › Fit width on and off leaves the scene numbers and the spelling marks beside their lines, measured at the new size", async () => {
      const scenes = Array.from({ length: 6 }, (_, i) => `INT. HALL ${i + 1} - NIGHT\n\nShe waits by teh door number ${i + 1}.\n\nMARA\nNobody comes.\n`).join("\n");
      await setEditorText(app, scenes, 0);
      await setMenuCheck(app, true, "View", "Check spelling");
      await waitFor(() => app.driver.execute(`return document.querySelectorAll(".cm-gutter-lint .cm-lint-marker").length >= 6`), {
        timeoutMs: 120_000,
        intervalMs: 250,
        what: "the spelling marks",
      });
      for (const [fit, when] of [[null, "before"], [true, "with Fit width on"], [false, "with Fit width off"]]) {
        if (fit !== null) await setMenuCheck(app, fit, "View", "Fit width");
        await frames(app);
        const placed = await waitFor(async () => {
          const now = await app.driver.execute(GUTTER_PLACES);
          return now.fit === (fit === true) ? now : null;
        }, { what: `the editor ${when}` });
        assert.equal(placed.numbers.length, 6, `${size} ${when}: a number beside each heading`);
        assert.equal(placed.marks.length, 6, `${size} ${when}: a mark beside each misspelt line`);
        const off = [...placed.numbers, ...placed.marks].filter(({ gutter, line }) => Math.abs(gutter - line) > 1.5);
        assert.deepEqual(off, [], `${size} ${when}: every number and mark at its line's top`);
        assert.ok(Math.abs(placed.charWidth - placed.measuredWidth) < 0.05, `${size} ${when}: the editor measured its font at its size (${placed.charWidth} against ${placed.measuredWidth})`);
      }
      await setMenuCheck(app, false, "View", "Check spelling");
    });

    it("action and dialogue lines whose words end near the edge break in the editor where they break in print", async () => {
      await checkWrapRows(app, size);
      await checkRowEnd(app, size);
    });
  });
}

// A new, empty script in a window 1024 and 1920 px wide: the scene column beside the editor says what it
// is, its toolbar toggle closes and opens it, and the first heading typed fills it in moving nothing.
const SCENE_COLUMN = `const list = document.querySelector('.writer-pane__side nav[aria-label="Scenes"]');
  const toggle = document.querySelector('.writer-toolbar button[aria-label="Toggle scene list"]');
  const shown = (e) => { if (!e) return false; const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility === "visible"; };
  return {
    width: innerWidth,
    doc: document.querySelector(".cm-content").cmTile.root.view.state.doc.length,
    open: shown(list),
    title: shown(list?.querySelector("h2")) ? list.querySelector("h2").textContent : null,
    line: shown(list?.querySelector(".writer-side-list__empty")) ? list.querySelector(".writer-side-list__empty").textContent : null,
    toggle: shown(toggle) ? { label: toggle.textContent, pressed: toggle.getAttribute("aria-pressed") } : null,
  };`;

for (const [size, windowSize] of [["1024x768", null], ["1920x1080", [1920, 1080]]]) {
  describe(`a new, empty script on a ${size} screen`, () => {
    let x;
    let app;

    before(async () => {
      x = await startDisplay({ size });
      app = await launchApp({ display: x.display });
      await waitForFirstScript(app);
      await waitForMenus(app);
      if (windowSize) {
        const id = await waitFor(async () => (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--pid", String(app.pid)]).catch(() => "")).trim(), {
          timeoutMs: 15_000,
          what: "the program's window",
        });
        await runOnDisplay(x.display, "xdotool", ["windowsize", id.split("\n")[0], String(windowSize[0]), String(windowSize[1])]);
        await waitFor(() => app.driver.execute(`return innerWidth === arguments[0]`, [windowSize[0]]), { timeoutMs: 15_000, what: "the window resized" });
      }
    });
    after(async () => {
      await app?.close();
      await x?.stop();
    });

    it("shows a scene column that names itself and says scene headings come there, closes from its toggle, and keeps its place for the first heading", async () => {
      const width = Number((windowSize ?? size.split("x"))[0]);
      const column = await app.driver.execute(SCENE_COLUMN);
      assert.equal(column.width, width);
      assert.equal(column.doc, 0, "the script is new and empty");
      assert.deepEqual(
        [column.open, column.title, column.toggle],
        [true, "Scenes", { label: "Scenes", pressed: "true" }],
        "the column is open with its title, and its toggle shows in the toolbar",
      );
      assert.match(column.line, /Scene headings will be listed here/);

      const toggle = await app.driver.findElement('.writer-toolbar button[aria-label="Toggle scene list"]');
      await app.driver.click(toggle);
      const closed = await waitFor(async () => {
        const now = await app.driver.execute(SCENE_COLUMN);
        return now.open ? null : now;
      }, { what: "the scene column closed" });
      assert.deepEqual(closed.toggle, { label: "Scenes", pressed: "false" });
      await app.driver.click(toggle);
      await waitFor(async () => (await app.driver.execute(SCENE_COLUMN)).open, { what: "the scene column open again" });

      const moved = await headingShift(app, x.display);
      assert.ok(moved.compared >= 10, `the menus, the toolbar and the editor's lines are measured (${moved.compared})`);
      assert.deepEqual(moved.moved, [], "the first heading moves no line of the editor and no toolbar item");
      const filled = await app.driver.execute(SCENE_COLUMN);
      assert.deepEqual([filled.open, filled.title, filled.line], [true, "Scenes", null], "the heading replaces the line in the same column");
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
