// End-to-end tests of the workspace's side lists, status bar, copy scene and read-mode parts in the real
// program: a known script comes in through the page's hidden import input; the scene list moves the
// editor and the read view; copy scene is read back from the X clipboard with xclip; a PDF with two
// highlighted parts is saved through the scripted save dialog and read with pdfinfo.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { launchApp, runOnDisplay, startDisplay, waitFor, waitForFirstScript } from "./lib/launcher.mjs";
import { scriptedDialogs } from "./lib/scriptedDialogs.mjs";
import { closeMenus, menuRows } from "./lib/writerMenus.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const TITLE = "Known Script";

let x;
let work;
let app;
let script;
let lines;
let headingLines; // 0-based line of each scene heading, in order
let dialogs;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// An element of the page, found by a script, as a WebDriver element (so that a click is the writer's).
async function element(script, args = [], what = "the element") {
  const found = await waitFor(() => app.driver.execute(script, args), { timeoutMs: 10_000, what });
  return Object.values(found)[0];
}
const clickElement = async (script, args, what) => app.driver.click(await element(script, args, what));
// Clicks an element once it has stopped moving: a sheet scrolls the card it opens at into view smoothly,
// and a click during that scroll lands where the element was.
async function clickAtRest(script, args, what) {
  const tops = [];
  await waitFor(async () => {
    tops.push(await app.driver.execute(`const e = (() => { ${script} })(); return e ? e.getBoundingClientRect().top : null;`, args));
    const last = tops.slice(-3);
    return last.length === 3 && last[0] !== null && last.every((top) => top === last[0]);
  }, { timeoutMs: 10_000, intervalMs: 100, what: `${what} at rest` });
  await clickElement(script, args, what);
}

const SCENE_ROW = `return [...document.querySelectorAll('nav[aria-label="Scenes"] button[aria-current], nav[aria-label="Scenes"] .writer-scene-list__pick')]
  .find((b) => b.querySelector(".writer-scene-list__number")?.textContent === String(arguments[0])) ?? null;`;
const MODE_BUTTON = `return document.querySelector('button[data-mode="' + arguments[0] + '"]');`;
const BUTTON_NAMED = `return [...document.querySelectorAll("button")].find((b) => (b.getAttribute("aria-label") ?? b.textContent.trim()) === arguments[0]) ?? null;`;

const EDITOR = `const view = document.querySelector(".cm-content").cmTile.root.view;`;
const editorState = () =>
  app.driver.execute(`${EDITOR}
    const head = view.state.selection.main.head;
    return { text: view.state.doc.toString(), line: view.state.doc.lineAt(head).number - 1,
             focused: view.hasFocus };`);

// Where the read view's marker of a scene sits, relative to the top of the read view's scrolled body.
const markerOffset = (sceneNo) =>
  app.driver.execute(`
    const body = document.querySelector(".writer-read__body");
    const marker = body?.querySelector('[data-scene-no="' + arguments[0] + '"]');
    if (!marker) return null;
    const sheet = marker.nextElementSibling;
    return { offset: marker.getBoundingClientRect().top - body.getBoundingClientRect().top,
             page: sheet?.getAttribute("aria-label") ?? null, text: sheet?.textContent ?? "" };`, [sceneNo]);

const statusBar = () =>
  app.driver.execute(`const t = (id) => document.querySelector('[data-testid="' + id + '"]')?.textContent ?? null;
    return { scene: t("writer-status-scene"), page: t("writer-status-page"), words: t("writer-status-words") };`);

const notice = () => app.driver.execute(`return document.querySelector(".qf-notice p")?.textContent ?? null;`);

before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-panels-"));
  script = execFileSync("npx", ["vite-node", "e2e/lib/generated-script.ts", "12"], { cwd: root, encoding: "utf8" });
  lines = script.split("\n");
  headingLines = lines.flatMap((line, i) => (/^(INT|EXT)\. /.test(line) ? [i] : []));
  assert.ok(headingLines.length >= 5, "the known script has at least five scenes");
  const path = join(work, `${TITLE}.fountain`);
  writeFileSync(path, script);
  dialogs = scriptedDialogs(work, "panels");

  // An English web view, so that counts read with English grouping ("1,234 words").
  const env = { ...dialogs.env, LANG: "en_US.UTF-8", LANGUAGE: "en_US" };
  app = await launchApp({ display: x.display, env });
  await waitForFirstScript(app);
  const input = await element(`return document.querySelector('input[data-testid="import-input"], input[data-qf="import-input"]');`, [], "the import input");
  await app.driver.command("POST", `/element/${input}/value`, { text: path });
  await waitFor(async () => (await editorState()).text === script, { timeoutMs: 30_000, what: "the imported script in the editor" });
  // The lists and the status bar show the parse of the whole script.
  await waitFor(async () => (await statusBar()).scene?.endsWith(`/${headingLines.length}`), { timeoutMs: 15_000, what: "the parsed script" });
});

after(async () => {
  await app?.close();
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe("workspace panels in the program", () => {
  it("the status bar shows the known script's word, page and scene counts", async () => {
    const words = script.split(/\s+/).filter((w) => w !== "").length;
    assert.ok(words >= 1000, "enough words to show the grouping");
    assert.equal(await app.driver.execute("return navigator.language"), "en-US");
    const status = await statusBar();
    assert.equal(status.words, `${words.toLocaleString("en-US")} words`);
    assert.match(status.scene, new RegExp(`^Scene \\d+/${headingLines.length}$`));
    // Twelve one-minute pages; the exact total is checked against the printed PDF below.
    assert.match(status.page, /^Page \d+\/1[1-3]$/);
  });

  it("a scene picked in the list moves the editor to its heading, and the read view to its page", async () => {
    const nav = await app.driver.execute(`return document.querySelector('nav[aria-label="Scenes"]') !== null`);
    if (!nav) await clickElement(BUTTON_NAMED, ["Toggle scene list"], "the scene list button");
    await clickElement(SCENE_ROW, [4], "scene 4 in the list");
    await waitFor(async () => (await editorState()).line === headingLines[3], { what: "the editor at scene 4's heading" });
    assert.equal((await editorState()).focused, true, "the editor has focus after a pick in Write mode");
    await waitFor(() => app.driver.execute(`return document.querySelector('nav[aria-label="Scenes"] [aria-current="true"] .writer-scene-list__number')?.textContent === "4"`), {
      what: "scene 4 marked current",
    });

    // Read mode opens where the editor is: the scroll that found no pages yet lands on scene 4's page.
    await clickElement(MODE_BUTTON, ["preview"], "the Read button");
    await waitFor(async () => Math.abs((await markerOffset(4))?.offset ?? 1e9) < 4, { timeoutMs: 30_000, what: "scene 4's page at the top" });
    const four = await markerOffset(4);
    assert.ok(four.text.includes(lines[headingLines[3]]), `scene 4's heading is on ${four.page}`);

    // In Read mode a pick scrolls the pages and moves the editor without taking the focus.
    await clickElement(SCENE_ROW, [6], "scene 6 in the list");
    await waitFor(async () => Math.abs((await markerOffset(6))?.offset ?? 1e9) < 4, { timeoutMs: 30_000, what: "scene 6's page at the top" });
    assert.ok((await markerOffset(6)).text.includes(lines[headingLines[5]]));
    await waitFor(async () => (await editorState()).line === headingLines[5], { what: "the editor at scene 6's heading" });

    // The same scene again, after the writer moved away, jumps again.
    await clickElement(MODE_BUTTON, ["write"], "the Write button");
    await app.driver.execute(`${EDITOR} view.dispatch({ selection: { anchor: 0 } }); return true;`);
    await clickElement(SCENE_ROW, [6], "scene 6 in the list again");
    await waitFor(async () => (await editorState()).line === headingLines[5], { what: "the editor back at scene 6's heading" });
  });

  it("copy scene puts the scene's text on the clipboard", async () => {
    const heading = lines[headingLines[1]];
    const expected = lines.slice(headingLines[1], headingLines[2]).join("\n").trimEnd();
    await clickElement(BUTTON_NAMED, [`Copy scene 2: ${heading}`], "scene 2's copy button");
    await element(BUTTON_NAMED, ["Copied scene 2"], "the copied mark");
    const copied = await runOnDisplay(x.display, "xclip", ["-selection", "clipboard", "-o"]);
    assert.equal(copied, expected);
    // The mark goes after two seconds.
    await sleep(2300);
    assert.notEqual(await app.driver.execute(BUTTON_NAMED, [`Copy scene 2: ${heading}`]), null);
  });

  it("the side lists lead to the cast and locations sheets; a profile saved there shows at once; a sheet's scene leads back", async () => {
    await clickElement(MODE_BUTTON, ["write"], "the Write button");
    await clickElement(BUTTON_NAMED, ["Toggle character list"], "the character list button");
    await clickElement(BUTTON_NAMED, ["Open JOHN on the cast sheet"], "JOHN in the character list");
    await element(`return document.querySelector('button[data-mode="cast"][aria-pressed="true"]');`, [], "Cast mode");
    await waitFor(
      () => app.driver.execute(`const card = document.getElementById("cast-JOHN"); const box = card?.getBoundingClientRect();
        return !!card && card.classList.contains("is-highlighted") && box.top >= 0 && box.bottom <= innerHeight;`),
      { timeoutMs: 5000, what: "JOHN's card highlighted and in view" },
    );
    await clickAtRest(BUTTON_NAMED, ["Edit JOHN profile"], "Edit JOHN profile");
    const name = await element(`return document.querySelector('form[aria-label="JOHN profile"] input[type="text"]');`, [], "the canonical name field");
    await app.driver.command("POST", `/element/${name}/clear`, {});
    await app.driver.command("POST", `/element/${name}/value`, { text: "John Harbour" });
    await clickAtRest(BUTTON_NAMED, ["Save profile"], "Save profile");
    await element(`return document.querySelector('#cast-JOHN[aria-label="John Harbour"]');`, [], "the saved name on the card");
    assert.equal(await app.driver.execute(`return document.querySelector('form[aria-label="JOHN profile"]')`), null);

    await clickElement(BUTTON_NAMED, ["Toggle location list"], "the location list button");
    const place = /^(?:INT|EXT)\. (.+?) - /.exec(lines[headingLines[2]])[1];
    await clickElement(BUTTON_NAMED, [`Open ${place} on the locations sheet`], `${place} in the location list`);
    await element(`return document.querySelector('button[data-mode="locations"][aria-pressed="true"]');`, [], "Locations mode");
    await clickAtRest(BUTTON_NAMED, [`Go to scene 3: ${lines[headingLines[2]]}`], "scene 3 on the locations sheet");
    await element(`return document.querySelector('button[data-mode="write"][aria-pressed="true"]');`, [], "Write mode");
    await waitFor(async () => (await editorState()).line === headingLines[2], { what: "the editor at scene 3's heading" });
    assert.equal((await editorState()).focused, true);
  });

  it("Read mode with two parts highlighted exports a PDF whose title and subject name them", async () => {
    await clickElement(MODE_BUTTON, ["preview"], "the Read button");
    await clickElement(BUTTON_NAMED, ["Choose parts"], "Choose parts");
    for (const part of ["MARY", "JOHN"]) {
      await clickElement(
        `return [...document.querySelectorAll(".writer-read__picker label")].find((l) => l.querySelector("span")?.textContent === arguments[0])?.querySelector("input") ?? null;`,
        [part],
        `the ${part} box`,
      );
    }
    await clickElement(BUTTON_NAMED, ["Close"], "the dialog's Close");
    await element(BUTTON_NAMED, ["Stop highlighting JOHN"], "the JOHN chip");

    // The File menu's export names the parts too.
    const exports = await menuRows(app, "File", "Export");
    assert.ok(exports.some((row) => row.label === "PDF (MARY, JOHN highlighted)"), JSON.stringify(exports.map((row) => row.label)));
    await closeMenus(app);

    const pdf = join(work, "highlighted.pdf");
    dialogs.answer({ answer: pdf, expect: "save" });
    await clickElement(BUTTON_NAMED, ["Download PDF"], "Download PDF");
    await waitFor(async () => (await notice()) === "Exported highlighted.pdf.", { timeoutMs: 60_000, what: "the PDF export" });
    assert.deepEqual(dialogs.transcript().map((d) => [d.dialog, d.suggestedName]), [["save", `${TITLE} - MARY, JOHN.pdf`]]);
    const info = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
    // The PDF takes its title from the script's title page.
    const scriptTitle = /^Title:\s*(.+)$/m.exec(script)[1].trim();
    assert.match(info, new RegExp(`^Title:\\s+${scriptTitle} - MARY, JOHN$`, "m"));
    assert.match(info, /^Subject:\s+MARY, JOHN highlighted$/m);
    // The status bar's page total is the printed page count, the title page aside.
    const pages = Number(/^Pages:\s+(\d+)$/m.exec(info)[1]);
    assert.match((await statusBar()).page ?? "", new RegExp(`/${pages - 1}$`));
  });
});
