// What moves in the workspace while the writer works, measured with element rectangles in the real
// program: the menus, the toolbar's items, the editor's lines of text and the status bar's buttons, before
// and after a change (a notice coming and going, the first scene heading typed). Shared by the workspace
// test and the layout-shift bench.
import { chooseMenu } from "./lib/writerMenus.mjs";
import { runOnDisplay, waitFor } from "./lib/launcher.mjs";

export const EDITOR = `const view = document.querySelector(".cm-content").cmTile.root.view;`;

// Every rectangle the writer could aim at, keyed by what it shows: [left, top, width, height]. An editor
// line is measured by its text, not its box, so a line moved within a still box counts too.
const RECTS = `
  const box = (r) => [r.left, r.top, r.width, r.height].map((v) => Math.round(v * 10) / 10);
  const out = {};
  const put = (kind, el, name, rect = el.getBoundingClientRect()) => {
    if (rect.width === 0 && rect.height === 0) return;
    let key = kind + ": " + name;
    for (let n = 2; key in out; n++) key = kind + ": " + name + " #" + n;
    out[key] = box(rect);
  };
  for (const b of document.querySelectorAll(".writer-menubar__button")) put("menu", b, b.textContent.trim());
  for (const b of document.querySelectorAll(".writer-toolbar button, .writer-toolbar [role=button]"))
    put("toolbar", b, b.getAttribute("aria-label") ?? b.textContent.trim());
  for (const b of document.querySelectorAll(".writer-status-bar button")) put("status bar", b, b.textContent.trim());
  for (const line of document.querySelectorAll(".cm-content .cm-line")) {
    if (line.textContent.trim() === "") continue;
    const range = document.createRange();
    range.selectNodeContents(line);
    put("editor line", line, line.textContent, range.getBoundingClientRect());
  }
  return out;`;

/** The rectangles of everything the writer could aim at, after the next two frames. */
export async function rects(app) {
  await app.driver.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
  return app.driver.execute(RECTS);
}

/** The largest move (px) of anything shown both times, and what moved. */
export function shiftBetween(before, after) {
  let shift = 0;
  const moved = [];
  for (const [key, a] of Object.entries(before)) {
    const b = after[key];
    if (!b) continue;
    const d = Math.max(...a.map((v, i) => Math.abs(v - b[i])));
    if (d > 0) moved.push(`${key} by ${d.toFixed(1)} px`);
    shift = Math.max(shift, d);
  }
  return { shift, moved, compared: Object.keys(before).filter((k) => k in after).length };
}

/** Puts `text` in the editor with the cursor at `cursor`, focused. */
export const setEditorText = (app, text, cursor = 0) =>
  app.driver.execute(
    `${EDITOR} view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: arguments[0] }, selection: { anchor: arguments[1] } });
     view.focus(); return true;`,
    [text, cursor],
  );

const noticeShown = (app, text) =>
  app.driver.execute(
    `const n = [...document.querySelectorAll(".qf-notice")].find((n) => n.textContent.includes(arguments[0]));
     if (!n) return null;
     const r = n.getBoundingClientRect();
     return { role: n.getAttribute("role"), rect: [r.left, r.top, r.right, r.bottom], window: [innerWidth, innerHeight] };`,
    [text],
  );

/**
 * File › Export › Fountain to `path` (the save dialog scripted), which shows the notice "Exported …", then
 * the notice's "×". Answers the moves when it appears and when it goes, and the notice's place.
 */
export async function noticeShift(app, dialogs, path) {
  const before = await rects(app);
  dialogs.answer({ answer: path, expect: "save" });
  await chooseMenu(app, "File", "Export", "Fountain");
  const notice = await waitFor(() => noticeShown(app, "Exported"), { timeoutMs: 15_000, what: "the notice" });
  const shown = await rects(app);
  await app.driver.execute(
    `[...document.querySelectorAll(".qf-notice button")].find((b) => b.getAttribute("aria-label") === "Dismiss").click(); return true;`,
  );
  await waitFor(async () => (await noticeShown(app, "Exported")) === null, { what: "the notice closed" });
  const gone = await rects(app);
  return { appear: shiftBetween(before, shown), go: shiftBetween(shown, gone), notice, shown };
}

/**
 * Types a first scene heading on the empty first line of a script without one, as the writer does (X key
 * presses), and waits until the scene list names it. Answers the move of the editor's other lines and the
 * toolbar.
 */
export async function headingShift(app, display, heading = "INT. HALL - NIGHT") {
  const rest = "\n\nShe waits by the door. The hall is dark.\n\nHe does not come.\n";
  await setEditorText(app, rest, 0);
  // The parse of the script without a heading is in: the scene list (open or not) has nothing to name.
  await waitFor(() => app.driver.execute(`const list = document.querySelector('nav[aria-label="Scenes"]');
    return list === null || (list.querySelector("li") === null && list.querySelector(".writer-side-list__empty") !== null)`), {
    timeoutMs: 15_000,
    what: "a script without scenes",
  });
  const before = await rects(app);
  // The pointer rests over the editor, as a writer's does, so the window has the keyboard.
  await runOnDisplay(display, "xdotool", ["mousemove", "640", "420"]);
  await runOnDisplay(display, "xdotool", ["type", "--delay", "30", heading]);
  await waitFor(
    () => app.driver.execute(`return document.querySelector('nav[aria-label="Scenes"]')?.textContent.includes(arguments[0]) ?? false`, [heading]),
    { timeoutMs: 15_000, what: "the heading in the scene list" },
  );
  const after = await rects(app);
  return shiftBetween(before, after);
}
