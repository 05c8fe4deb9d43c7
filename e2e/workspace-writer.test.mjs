// The workspace as a writer sees it, in the real program: the part picker over the whole window with one
// row per part, the help dialog inside a 1280x800 screen, links readable in every theme, the read view at
// the top of a script imported in Read mode, the editor's 60 columns, the script's own names and the
// suffixes of numbers left unmarked by the spelling check, the save dialogs starting in the script's
// folder, Ctrl+M bound to Minimize. Screenshots of each mode, the picker and the help dialog, in a light
// and a dark theme, go to e2e/artifacts/workspace-writer/ (not committed).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { launchApp, runOnDisplay, startDisplay, waitFor, waitForFirstScript } from "./lib/launcher.mjs";
import { scriptedDialogs } from "./lib/scriptedDialogs.mjs";
import { chooseMenu, closeMenus, menuRows, setMenuCheck, titleBar, waitForMenus } from "./lib/writerMenus.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const artifacts = join(root, "e2e/artifacts/workspace-writer");
mkdirSync(artifacts, { recursive: true });

const THEMES = [
  ["Quill Dark", "dark"], ["Daylight", "light"], ["Aurora", "aurora"], ["Dracula", "dracula"], ["Solarized", "solarized"],
  ["Paper White", "paper"], ["Midnight", "midnight"], ["Ocean Depths", "ocean"], ["Sunset Glow", "sunset"], ["Slate Mono", "slate"],
];
const SHOWN_THEMES = [["Daylight", "light"], ["Quill Dark", "dark"]];
const ACTION_60 = "She crosses the ward, checks the drips and waits at a window";
const ACTION_61 = "She crosses the ward, checks the drips, and waits at a window";

let work;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Relative luminance and contrast of CSS colours as the web view computes them ("rgb(…)" or "rgba(…)").
const CONTRAST = `
const channels = (css) => (css.match(/[\\d.]+/g) ?? []).map(Number);
const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
  .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
const over = (top, under) => { const a = top[3] ?? 1; return [0, 1, 2].map((i) => top[i] * a + under[i] * (1 - a)); };
// The colour behind an element: its own and its ancestors' backgrounds laid over each other.
const backdrop = (el) => {
  const layers = [];
  for (let e = el; e; e = e.parentElement) {
    const c = channels(getComputedStyle(e).backgroundColor);
    if (c.length >= 3 && (c[3] ?? 1) > 0) layers.push(c);
    if (c.length >= 3 && (c[3] ?? 1) >= 1) break;
  }
  return layers.reverse().reduce((under, top) => over(top, under), [255, 255, 255]);
};
const contrast = (el) => {
  const bg = backdrop(el);
  const fg = over(channels(getComputedStyle(el).color), bg);
  const [a, b] = [lum(fg), lum(bg)].sort((x, y) => y - x);
  return (a + 0.05) / (b + 0.05);
};`;

const EDITOR = `const view = document.querySelector(".cm-content").cmTile.root.view;`;
const editorText = (app) => app.driver.execute(`${EDITOR} return view.state.doc.toString();`);

async function element(app, script, args = [], what = "the element") {
  const found = await waitFor(() => app.driver.execute(script, args), { timeoutMs: 10_000, what });
  return Object.values(found)[0];
}
const BUTTON_NAMED = `return [...document.querySelectorAll("button")].find((b) => (b.getAttribute("aria-label") ?? b.textContent.trim()) === arguments[0]) ?? null;`;
const clickButton = async (app, name) => app.driver.click(await element(app, BUTTON_NAMED, [name], `the button ${name}`));
const pressMode = (app, label) =>
  app.driver.execute(`[...document.querySelectorAll(".writer-toolbar__mode")].find((b) => b.textContent === arguments[0]).click(); return true;`, [label]);

async function chooseTheme(app, label, id) {
  await chooseMenu(app, "View", "Editor theme", label);
  await waitFor(() => app.driver.execute(`return document.querySelector(".writer-fountain-theme")?.dataset.theme === arguments[0]`, [id]), {
    what: `the theme ${label}`,
  });
}

async function screenshot(app, name) {
  // Two frames, so the last change is painted.
  await app.driver.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
  writeFileSync(join(artifacts, `${name}.png`), await app.driver.screenshot());
}

// A script file comes in through the page's hidden import input, as File › Import does.
async function importScript(app, path, text) {
  const input = await element(app, `return document.querySelector('input[data-testid="import-input"]');`, [], "the import input");
  await app.driver.command("POST", `/element/${input}/value`, { text: path });
  await waitFor(async () => (await editorText(app)) === text, { timeoutMs: 30_000, what: `${path} in the editor` });
}

// A click where the writer points: a pointer press and release at a place of the window.
const clickAt = (app, x, y) =>
  app.driver.command("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
      { type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport", duration: 0 },
      { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 },
    ] }],
  });

// How the editor lays out an action line: the number of visual lines it takes.
const visualLines = (app, text) =>
  app.driver.executeAsync(`const [text, done] = arguments;
    (async () => {
      ${EDITOR}
      await document.fonts.ready;
      const line = [...document.querySelectorAll(".cm-line")].find((l) => l.textContent === text);
      if (!line) return done(null);
      const range = document.createRange();
      range.selectNodeContents(line);
      done({ lines: new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size, kind: line.className });
    })();`, [text]);

async function checkEditorColumns(app, where) {
  const text = `INT. WARD - NIGHT\n\n${ACTION_60}\n\n${ACTION_61}\n`;
  assert.equal(ACTION_60.length, 60);
  assert.equal(ACTION_61.length, 61);
  await app.driver.execute(`${EDITOR} view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: arguments[0] } }); return true;`, [text]);
  const sixty = await waitFor(() => visualLines(app, ACTION_60), { what: "the 60-character line" });
  assert.match(sixty.kind, /cm-action/);
  assert.equal(sixty.lines, 1, `${where}: an action line of 60 characters stays on one line`);
  assert.equal((await visualLines(app, ACTION_61)).lines, 2, `${where}: one of 61 characters wraps, as on the page`);
}

before(() => {
  work = mkdtempSync(join(tmpdir(), "qf-writer-"));
});
after(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

describe("the workspace at 1920x1080", () => {
  let x;
  let app;
  let dialogs;
  let script;
  const folder = () => join(work, "act one");

  before(async () => {
    x = await startDisplay();
    dialogs = scriptedDialogs(work, "writer");
    app = await launchApp({ display: x.display, env: { ...dialogs.env, LANG: "en_US.UTF-8", LANGUAGE: "en_US" } });
    await waitForFirstScript(app);
    await waitForMenus(app);
    script = execFileSync("npx", ["vite-node", "e2e/lib/generated-script.ts", "12"], { cwd: root, encoding: "utf8" });
    mkdirSync(folder(), { recursive: true });
    writeFileSync(join(folder(), "Night Ward.fountain"), script);
  });
  after(async () => {
    await app?.close();
    await x?.stop();
  });

  it("Save As and Export start in the folder of the script opened last", async () => {
    const before = dialogs.transcript().length;
    dialogs.answer({ answer: join(folder(), "Night Ward.fountain"), expect: "open" });
    await chooseMenu(app, "File", "Open…");
    await waitFor(async () => (await titleBar(app))?.title === "Night Ward", { timeoutMs: 15_000, what: "the opened script" });
    dialogs.answer({ answer: null, expect: "save" }, { answer: null, expect: "save" });
    await chooseMenu(app, "File", "Save As…");
    await waitFor(() => dialogs.transcript().length === before + 2, { what: "the Save As dialog" });
    await chooseMenu(app, "File", "Export", "Fountain");
    await waitFor(() => dialogs.transcript().length === before + 3, { what: "the export dialog" });
    const shown = dialogs.transcript().slice(before + 1);
    assert.deepEqual(shown.map((d) => [d.dialog, d.suggestedName, d.folder]), [
      ["save", "Night Ward.fountain", folder()],
      ["save", "Night Ward copy.fountain", folder()],
    ]);
  });

  it("a script opened after another starts at its top with the cursor on line 1, wherever the one before was scrolled", async () => {
    const other = join(folder(), "Night Ward two.fountain");
    writeFileSync(other, script);
    dialogs.answer({ answer: join(folder(), "Night Ward.fountain"), expect: "open" });
    await chooseMenu(app, "File", "Open…");
    await waitFor(async () => (await titleBar(app))?.title === "Night Ward", { timeoutMs: 15_000, what: "the first script" });
    const place = () => app.driver.execute(`${EDITOR}
      return { scrollTop: view.scrollDOM.scrollTop, line: view.state.doc.lineAt(view.state.selection.main.head).number };`);
    const rows = [
      ["to its end", "scrollHeight", other, "Night Ward two"],
      ["to its middle", "scrollHeight / 2", join(folder(), "Night Ward.fountain"), "Night Ward"],
    ];
    for (const [where, to, next, title] of rows) {
      const scrolled = await app.driver.execute(`${EDITOR} view.scrollDOM.scrollTop = view.scrollDOM.${to}; return view.scrollDOM.scrollTop;`);
      assert.ok(scrolled > 1000, `the script before scrolled ${where}`);
      dialogs.answer({ answer: next, expect: "open" });
      await chooseMenu(app, "File", "Open…");
      await waitFor(async () => (await titleBar(app))?.title === title, { timeoutMs: 15_000, what: `the script ${title}` });
      await app.driver.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
      assert.deepEqual(await place(), { scrollTop: 0, line: 1 }, `opened after one scrolled ${where}`);
    }
  });

  it("the part picker covers the whole window, lists one part per row, and a click on the side list picks nothing", async () => {
    assert.equal(await editorText(app), script);
    await pressMode(app, "Read");
    await waitFor(() => app.driver.execute(`return document.querySelector('nav[aria-label="Scenes"]') !== null && document.querySelectorAll(".writer-read__sheet").length > 3`), {
      timeoutMs: 15_000, what: "the scene list and the pages",
    });
    await clickButton(app, "Choose parts");
    const picker = await waitFor(() => app.driver.execute(`
      const dialog = document.querySelector('[role="dialog"][aria-labelledby="writer-read-parts-title"]');
      if (!dialog) return null;
      const backdrop = dialog.parentElement;
      const box = backdrop.getBoundingClientRect();
      // A scene row of the side list other than the current one.
      const side = [...document.querySelectorAll('nav[aria-label="Scenes"] li')].filter((li) => !li.querySelector('[aria-current="true"]'))[2].getBoundingClientRect();
      const hit = document.elementFromPoint(side.left + side.width / 3, side.top + side.height / 2);
      const rows = [...dialog.querySelectorAll(".writer-read__picker-list > li")].map((li) => {
        const label = li.querySelector(".writer-read__picker-label").getBoundingClientRect();
        const count = li.querySelector(".writer-read__picker-count").getBoundingClientRect();
        const box = li.getBoundingClientRect();
        return { top: box.top, bottom: box.bottom, labelTop: label.top, countTop: count.top, text: li.textContent };
      });
      const search = getComputedStyle(dialog.querySelector('input[type="search"]'));
      return { backdrop: [box.left, box.top, box.right, box.bottom], window: [0, 0, innerWidth, innerHeight],
        inBody: backdrop.parentElement === document.body, sideCovered: hit === backdrop, rows,
        search: { background: search.backgroundColor, radius: parseFloat(search.borderTopLeftRadius), color: search.color },
        side: [side.left + side.width / 3, side.top + side.height / 2] };`), { what: "the part picker" });
    assert.deepEqual(picker.backdrop, picker.window, "the backdrop covers the whole window");
    assert.ok(picker.inBody, "the dialog is placed at the end of the document");
    assert.ok(picker.sideCovered, "the side list lies under the backdrop");
    assert.ok(picker.rows.length >= 3, "the directions and the characters");
    assert.match(picker.rows[0].text, /^Stage directions\d+$/);
    picker.rows.forEach((row, i) => {
      assert.ok(Math.abs(row.labelTop - row.countTop) < 2, `row ${i}: its label and count on one line`);
      if (i > 0) assert.ok(row.top >= picker.rows[i - 1].bottom - 1, `row ${i} below row ${i - 1}`);
    });
    assert.notEqual(picker.search.background, "rgba(0, 0, 0, 0)", "the search field has its own look");
    assert.ok(picker.search.radius > 0);

    const closeDialog = () => app.driver.execute(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);
    await closeDialog();
    for (const [label, id] of SHOWN_THEMES) {
      await chooseTheme(app, label, id);
      await clickButton(app, "Choose parts");
      await waitFor(() => app.driver.execute(`return document.querySelector('[aria-labelledby="writer-read-parts-title"]') !== null`), { what: "the picker" });
      await screenshot(app, `picker-${id}`);
      await closeDialog();
    }

    // A writer's click where the scene list shows lands on the backdrop: it closes the picker and picks
    // no scene.
    await clickButton(app, "Choose parts");
    await waitFor(() => app.driver.execute(`return document.querySelector('[aria-labelledby="writer-read-parts-title"]') !== null`), { what: "the picker" });
    const where = () => app.driver.execute(`return { current: document.querySelector('nav[aria-label="Scenes"] [aria-current="true"]')?.textContent ?? null,
      scroll: document.querySelector(".writer-read__body").scrollTop, mode: document.querySelector(".writer-pane").dataset.mode }`);
    const before = await where();
    await clickAt(app, ...picker.side);
    await waitFor(() => app.driver.execute(`return document.querySelector('[aria-labelledby="writer-read-parts-title"]') === null`), { what: "the picker closed" });
    await sleep(500);
    assert.deepEqual(await where(), before, "the same scene, the same place in the pages, still reading");
    assert.equal(before.mode, "preview");
    // The same click with no dialog open picks that scene: the place was a scene row.
    await clickAt(app, ...picker.side);
    await waitFor(async () => (await where()).current !== before.current, { what: "the scene picked without the dialog" });

    // A ticked part's chip reads on the bar.
    await clickButton(app, "Choose parts");
    const box = await element(app, `return document.querySelectorAll('.writer-read__picker-list input[type="checkbox"]')[1] ?? null;`, [], "a part's box");
    await app.driver.click(box);
    await closeDialog();
    const chip = await waitFor(() => app.driver.execute(`${CONTRAST}
      const chip = document.querySelector('[aria-label="Highlighted parts"] .chip');
      return chip ? { ratio: contrast(chip.querySelector("span:not([aria-hidden])") ?? chip), text: chip.textContent } : null;`), { what: "the chip" });
    assert.ok(chip.ratio >= 4.5, `the chip "${chip.text}" reads at ${chip.ratio.toFixed(2)}:1`);
    await clickButton(app, "Clear");
  });

  it("a script imported in Read mode starts at the top of its pages", async () => {
    await pressMode(app, "Read");
    await waitFor(() => app.driver.execute(`return document.querySelectorAll(".writer-read__sheet").length > 3`), { what: "the long script's pages" });
    const scrolled = await app.driver.execute(`const body = document.querySelector(".writer-read__body");
      body.scrollTop = body.scrollHeight; return body.scrollTop;`);
    assert.ok(scrolled > 1000, "the read view scrolled down");
    const short = "INT. DOOR - DAY\n\nShe knocks once.\n";
    const path = join(work, "Short.fountain");
    writeFileSync(path, short);
    await importScript(app, path, short);
    const view = await waitFor(() => app.driver.execute(`const body = document.querySelector(".writer-read__body");
      const sheets = document.querySelectorAll(".writer-read__sheet");
      if (sheets.length !== 1 || !sheets[0].textContent.includes("She knocks once.")) return null;
      const sheet = sheets[0].getBoundingClientRect();
      const box = body.getBoundingClientRect();
      return { scrollTop: body.scrollTop, sheetTop: sheet.top - box.top, bodyHeight: box.height };`), { timeoutMs: 15_000, what: "the short script's page" });
    assert.equal(view.scrollTop, 0, "the new script starts at its top");
    assert.ok(view.sheetTop >= 0 && view.sheetTop < view.bodyHeight / 4, "its page shows at the top of the view");
  });

  it("the spelling check leaves the script's own names and the suffixes of numbers alone", async () => {
    await pressMode(app, "Write");
    const text = "INT. WARD - NIGHT\n\nMARA (30s) counts teh pills. Mara's coat is from the 1970s, her 2nd coat.\n\nMARA\nKessler said so.\n\nKESSLER\nTeh night is long.\n";
    const path = join(work, "Names.fountain");
    writeFileSync(path, text);
    // The imported script before it is an unsaved change: the writer lets it go.
    dialogs.answer({ answer: true, expect: "message" });
    await importScript(app, path, text);
    await setMenuCheck(app, true, "View", "Check spelling");
    const marks = () => app.driver.execute(`return [...document.querySelectorAll(".cm-content .cm-lintRange")].map((m) => m.textContent);`);
    await waitFor(async () => /misspelling/.test(await app.driver.execute(`return document.querySelector('[data-testid="spelling-status"]')?.textContent ?? ""`)) &&
      (await marks()).includes("teh"), { timeoutMs: 120_000, intervalMs: 250, what: "the spelling marks" });
    assert.deepEqual(await marks(), ["teh", "Teh"]);
    await setMenuCheck(app, false, "View", "Check spelling");
  });

  it("Ctrl+M is bound to Window › Minimize: the key does not reach the page, other keys still do", async () => {
    await pressMode(app, "Write");
    await app.driver.execute(`window.__keys = []; document.addEventListener("keydown", (e) => e.key !== "Control" && window.__keys.push((e.ctrlKey ? "ctrl+" : "") + e.key), true);
      document.querySelector(".cm-content").focus(); return true;`);
    await runOnDisplay(x.display, "xdotool", ["mousemove", "600", "400"]);
    for (const key of ["ctrl+m", "ctrl+k"]) {
      await runOnDisplay(x.display, "xdotool", ["key", key]);
      await sleep(300);
    }
    assert.deepEqual(await app.driver.execute("return window.__keys"), ["ctrl+k"]);
  });

  it("links are readable in every theme: the help dialog's and About's, at least 4.5:1", async () => {
    const close = () => app.driver.execute(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);
    const linkContrast = (title) => waitFor(() => app.driver.execute(`${CONTRAST}
      const dialog = document.querySelector('[role="dialog"][aria-labelledby="' + arguments[0] + '"]');
      const links = dialog ? [...dialog.querySelectorAll("a[href]")] : [];
      return links.length ? links.map((a) => ({ text: a.textContent.trim(), ratio: contrast(a), colour: getComputedStyle(a).color })) : null;`, [title]),
    { what: `the links of ${title}` });
    for (const [label, id] of THEMES) {
      await chooseTheme(app, label, id);
      await chooseMenu(app, "Help", "Fountain syntax reference…");
      for (const link of await linkContrast("writer-help-title")) assert.ok(link.ratio >= 4.5, `${label}: "${link.text}" (${link.colour}) at ${link.ratio.toFixed(2)}:1`);
      await close();
      await chooseMenu(app, "Help", "About QuillFrame Writer…");
      const aboutTitle = await waitFor(() => app.driver.execute(`return [...document.querySelectorAll('[role="dialog"]')].at(-1)?.getAttribute("aria-labelledby") ?? null`), { what: "the About dialog" });
      for (const link of await linkContrast(aboutTitle)) assert.ok(link.ratio >= 4.5, `${label}, About: "${link.text}" (${link.colour}) at ${link.ratio.toFixed(2)}:1`);
      await close();
    }
  });

  it("screenshots of each mode in a light and a dark theme", async () => {
    const path = join(work, "act one", "Night Ward.fountain");
    dialogs.answer({ answer: true, expect: "message" });
    await importScript(app, path, script);
    for (const [label, id] of SHOWN_THEMES) {
      await chooseTheme(app, label, id);
      for (const mode of ["Write", "Read", "Cast", "Locations"]) {
        await pressMode(app, mode);
        if (mode === "Read") await waitFor(() => app.driver.execute("return document.querySelectorAll('.writer-read__sheet').length > 0"), { what: "the pages" });
        await screenshot(app, `${mode.toLowerCase()}-${id}`);
        if (mode === "Cast") {
          // Tags read as the script writes them: an age keeps its small letters, a gender its capital.
          const tags = await app.driver.execute(`return [...document.querySelectorAll(".writer-pane__cast-layer .writer-tag")].map((t) => t.innerText);`);
          assert.deepEqual(tags, ["Male", "60s+"]);
        }
      }
    }
    await pressMode(app, "Write");
    await closeMenus(app);
  });

  // Last: it edits the script, and a later import would first ask about the unsaved change.
  it("in Write mode an action line of 60 characters stays on one line, as in the read view and the PDF", async () => {
    await pressMode(app, "Write");
    await checkEditorColumns(app, "1920x1080, scene list open");
  });

  it("after a toolbar click the first Enter and the keys after it reach the text, as after a click into it", async () => {
    const MODE = `return [...document.querySelectorAll(".writer-toolbar__mode")].find((b) => b.textContent === arguments[0]) ?? null;`;
    await app.driver.execute(`${EDITOR} view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: "Still waiting." }, selection: { anchor: 14 } });
      view.focus(); return true;`);
    await runOnDisplay(x.display, "xdotool", ["mousemove", "600", "400"]);
    const rounds = [[["Read", "Write"], "def"], [["Write"], "ghi"]];
    for (const [buttons, typed] of rounds) {
      for (const label of buttons) {
        await app.driver.click(await element(app, MODE, [label], `the ${label} button`));
        await waitFor(() => app.driver.execute(`return document.querySelector(".writer-pane").dataset.mode === arguments[0]`, [label === "Read" ? "preview" : "write"]), {
          what: `${label} mode`,
        });
      }
      await runOnDisplay(x.display, "xdotool", ["key", "Return"]);
      await runOnDisplay(x.display, "xdotool", ["type", "--delay", "40", typed]);
      await waitFor(async () => (await editorText(app)).endsWith(typed), { what: `"${typed}" typed after ${buttons.join(", ")}` });
      const lines = (await editorText(app)).split("\n").filter((line) => line !== "");
      assert.equal(lines.at(-1), typed, `after ${buttons.join(", ")}, Enter began a new line: ${JSON.stringify(lines)}`);
    }
  });

  it("View › Fit width keeps the line being typed in view, switched on and off", async () => {
    await app.driver.execute(`${EDITOR} view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: arguments[0] } }); view.focus(); return true;`, [script]);
    // The caret on a line near the bottom of the editor, as when the writer types on down the page.
    await app.driver.executeAsync(`const done = arguments[0]; ${EDITOR}
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const box = view.scrollDOM.getBoundingClientRect();
        const at = view.posAtCoords({ x: box.left + box.width / 2, y: box.bottom - 3 * view.defaultLineHeight });
        view.dispatch({ selection: { anchor: view.state.doc.lineAt(at).from } });
        done(true);
      }));`);
    const caretShown = () => app.driver.executeAsync(`const done = arguments[0]; ${EDITOR}
      requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => {
        const box = view.scrollDOM.getBoundingClientRect();
        const caret = view.coordsAtPos(view.state.selection.main.head);
        done({ fit: document.querySelector(".writer-cm6-shell--fit") !== null, shown: caret !== null && caret.top >= box.top && caret.bottom <= box.bottom });
      })));`);
    assert.deepEqual(await caretShown(), { fit: false, shown: true });
    for (const on of [true, false]) {
      await setMenuCheck(app, on, "View", "Fit width");
      await waitFor(async () => (await caretShown()).fit === on, { what: `Fit width ${on ? "on" : "off"}` });
      assert.deepEqual(await caretShown(), { fit: on, shown: true }, `Fit width ${on ? "on" : "off"}: the caret's line in view`);
    }
  });

  // The menus chosen with real pointer clicks (xdotool), which move the focus as a writer's clicks do.
  describe("the caret after a View command chosen with the pointer", () => {
    const frames = (n) => app.driver.executeAsync(`const [n, done] = arguments; let left = n;
      const step = () => (--left > 0 ? requestAnimationFrame(step) : done(true)); requestAnimationFrame(step);`, [n]);
    // Where the page's (0, 0) is on the screen: the window's place, below the native bar above the page.
    const pageOrigin = async () => {
      const ids = (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--name", "^QuillFrame Writer$"])).trim().split("\n");
      const g = Object.fromEntries((await runOnDisplay(x.display, "xdotool", ["getwindowgeometry", "--shell", ids[0]])).trim().split("\n")
        .map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
      const [width, height] = await app.driver.execute("return [innerWidth, innerHeight]");
      return [g.X + g.WIDTH - width, g.Y + g.HEIGHT - height];
    };
    const MENU_PLACE = `const [menu, label] = arguments;
      const bar = document.querySelector('[role="menubar"][aria-label="Writer menu"]');
      const target = label === null
        ? [...bar.querySelectorAll('[aria-haspopup="menu"]')].find((b) => b.textContent === menu)
        : [...bar.querySelectorAll("[data-menu-row]")].find((r) => r.querySelector(".writer-menu__label")?.textContent === label);
      if (!target) return null;
      const box = target.getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];`;
    const pointerChoose = async (menu, label) => {
      const [ox, oy] = await pageOrigin();
      for (const row of [null, label]) {
        const [px, py] = await waitFor(() => app.driver.execute(MENU_PLACE, [menu, row]), { what: `${menu} › ${row ?? "(menu)"}` });
        await runOnDisplay(x.display, "xdotool", ["mousemove", String(Math.round(ox + px)), String(Math.round(oy + py))]);
        await sleep(150);
        await runOnDisplay(x.display, "xdotool", ["click", "1"]);
        await sleep(150);
      }
      await waitFor(() => app.driver.execute(`return document.querySelector('[role="menubar"] [role="menu"]') === null`), { what: "the menu closed" });
    };
    const checked = (menu, label) =>
      menuRows(app, menu).then(async (rows) => (await closeMenus(app), rows.find((r) => r.label === label)?.checked === "true"));

    it("Check spelling turned on leaves the caret at the end of the line just typed: the next key goes on there", async () => {
      await pressMode(app, "Write");
      await setMenuCheck(app, false, "View", "Check spelling");
      const text = "INT. WARD - NIGHT\n\nThe nurse counts the pills.\n\nShe waits at teh window";
      await app.driver.execute(`${EDITOR} view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: arguments[0] } }); return true;`, [text.slice(0, -1)]);
      // The writer clicks into the text and types the line's last letter.
      const [ox, oy] = await pageOrigin();
      const [lx, ly] = await app.driver.execute(`${EDITOR} const at = view.coordsAtPos(view.state.doc.length); return [at.right + 40, (at.top + at.bottom) / 2];`);
      await runOnDisplay(x.display, "xdotool", ["mousemove", String(Math.round(ox + lx)), String(Math.round(oy + ly))]);
      await runOnDisplay(x.display, "xdotool", ["click", "1"]);
      await runOnDisplay(x.display, "xdotool", ["type", "--delay", "40", "w"]);
      await waitFor(async () => (await editorText(app)) === text, { what: "the typed letter" });
      await pointerChoose("View", "Check spelling");
      assert.equal(await checked("View", "Check spelling"), true);
      // The marks redraw the line the caret is on.
      await waitFor(() => app.driver.execute(`return [...document.querySelectorAll(".cm-content .cm-lintRange")].some((m) => m.textContent === "teh")`), {
        timeoutMs: 120_000, intervalMs: 250, what: "the spelling mark on the caret's line",
      });
      await frames(3);
      await runOnDisplay(x.display, "xdotool", ["type", "--delay", "40", "s."]);
      await waitFor(async () => (await editorText(app)).length === text.length + 2, { what: "the next keys" });
      assert.equal(await editorText(app), `${text}s.`);
      await setMenuCheck(app, false, "View", "Check spelling");
    });

    it("Fit width keeps the caret's line in view when that line is near the bottom of the view", async () => {
      await pressMode(app, "Write");
      await setMenuCheck(app, false, "View", "Fit width");
      // The window over the whole screen, as the writer had it.
      const [id] = (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--name", "^QuillFrame Writer$"])).trim().split("\n");
      await runOnDisplay(x.display, "xdotool", ["windowmove", id, "0", "0"]);
      await runOnDisplay(x.display, "xdotool", ["windowsize", "--sync", id, "1920", "1080"]);
      await waitFor(() => app.driver.execute("return innerWidth === 1920"), { what: "the window over the screen" });
      const lines = Array.from({ length: 281 }, (_, i) => (i % 4 === 0 ? `INT. ROOM ${i} - DAY` : i % 4 === 2 ? `Line ${i + 1}: she checks the drips and waits.` : ""));
      await app.driver.execute(`${EDITOR} view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: arguments[0] } }); return true;`, [lines.join("\n")]);
      // Line 61 scrolled near the bottom of the view, the caret at its end, put there with a real click.
      await app.driver.executeAsync(`const done = arguments[0]; ${EDITOR}
        const line = view.state.doc.line(61);
        view.dispatch({ effects: EditorView.scrollIntoView(line.from, { y: "end", yMargin: 2 * view.defaultLineHeight }) });
        requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`.replace("EditorView.scrollIntoView", "view.constructor.scrollIntoView"));
      const [ox, oy] = await pageOrigin();
      const [lx, ly] = await app.driver.execute(`${EDITOR} const at = view.coordsAtPos(view.state.doc.line(61).to); return [at.right + 40, (at.top + at.bottom) / 2];`);
      await runOnDisplay(x.display, "xdotool", ["mousemove", String(Math.round(ox + lx)), String(Math.round(oy + ly))]);
      await runOnDisplay(x.display, "xdotool", ["click", "1"]);
      await waitFor(() => app.driver.execute(`${EDITOR} return view.state.doc.lineAt(view.state.selection.main.head).number === 61`), { what: "the caret on line 61" });
      const caretShown = async () => {
        await frames(3);
        return app.driver.execute(`${EDITOR}
          const box = view.scrollDOM.getBoundingClientRect();
          const caret = view.coordsAtPos(view.state.selection.main.head);
          return { line: view.state.doc.lineAt(view.state.selection.main.head).number, shown: caret !== null && caret.top >= box.top && caret.bottom <= box.bottom };`);
      };
      assert.deepEqual(await caretShown(), { line: 61, shown: true }, "before");
      for (const on of [true, false]) {
        await pointerChoose("View", "Fit width");
        assert.equal(await checked("View", "Fit width"), on);
        assert.deepEqual(await caretShown(), { line: 61, shown: true }, `Fit width ${on ? "on" : "off"}: the caret's line in view`);
      }
    });
  });
});

describe("the workspace at 1280x800", () => {
  let x;
  let app;

  before(async () => {
    x = await startDisplay({ size: "1280x800" });
    app = await launchApp({ display: x.display });
    await waitForFirstScript(app);
    await waitForMenus(app);
  });
  after(async () => {
    await app?.close();
    await x?.stop();
  });

  it("the first window fits the screen: the status bar shows", async () => {
    const frame = await waitFor(() => app.driver.execute(`const status = document.querySelector(".writer-status-bar, [data-testid='writer-status-scene']");
      return status ? { outer: [outerWidth, outerHeight], inner: innerHeight, statusBottom: status.getBoundingClientRect().bottom } : null;`), { what: "the status bar" });
    assert.ok(frame.outer[0] <= 1280 && frame.outer[1] <= 800, `the window is ${frame.outer.join("x")}`);
    assert.ok(frame.statusBottom <= frame.inner, "the status bar is inside the window");
  });

  it("the help dialog's text fits it: nothing runs past its edge", async () => {
    for (const [label, id] of SHOWN_THEMES) {
      await chooseTheme(app, label, id);
      await chooseMenu(app, "Help", "Fountain syntax reference…");
      const fit = await waitFor(() => app.driver.execute(`
        const dialog = document.querySelector('[role="dialog"][aria-labelledby="writer-help-title"]');
        if (!dialog) return null;
        const body = dialog.querySelector(".qf-modal-body");
        const box = dialog.getBoundingClientRect();
        const over = [...dialog.querySelectorAll("*")].filter((e) => e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX !== "visible" || e.getBoundingClientRect().right > box.right + 1)
          .map((e) => e.className || e.tagName);
        return { scrollWidth: body.scrollWidth, clientWidth: body.clientWidth, right: box.right, width: innerWidth, over,
          cards: dialog.querySelectorAll(".writer-help-card").length };`), { what: "the help dialog" });
      assert.equal(fit.cards, 15);
      assert.equal(fit.scrollWidth, fit.clientWidth, `${label}: the dialog's body does not scroll sideways`);
      assert.ok(fit.right <= fit.width, `${label}: the dialog inside the window`);
      assert.deepEqual(fit.over, [], `${label}: nothing runs past the dialog's edge`);
      await screenshot(app, `help-${id}`);
      await app.driver.execute(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);
    }
  });

  it("an action line of 60 characters stays on one line here too", async () => {
    await checkEditorColumns(app, "1280x800");
  });
});
