// The largest script the program opens, in the real program: a file of ordinary script text made at the
// size asked for, opened through File › Open…, typed into, saved and quit the way a writer does. Shared by
// the large-script suite (hang guards only) and its benchmark (which prints the times and memory).
import { writeFileSync } from "node:fs";
import { generateLongScript } from "../../tools/bench/editor-script.mjs";
import { runOnDisplay, waitFor } from "./launcher.mjs";
import { chooseMenu, waitForMenus } from "./writerMenus.mjs";

export const EDITOR_VIEW = `const view = document.querySelector(".cm-content").cmTile.root.view;`;

/** Writes ordinary script text of exactly `bytes` bytes (ASCII) into `path`; answers the text. */
export function writeLargeScript(path, bytes) {
  const unit = generateLongScript(205) + "\n\n";
  const text = unit.repeat(Math.ceil(bytes / unit.length)).slice(0, bytes);
  writeFileSync(path, text);
  return text;
}

/** The page's state the tests read: the editor's length, the title, the notice shown (if any). */
export const pageState = (app) =>
  app.driver.execute(`${EDITOR_VIEW}
    const notice = document.querySelector(".qf-notice");
    return { length: view.state.doc.length, title: document.querySelector(".writer-title-bar h1")?.textContent ?? null,
             notice: notice ? notice.querySelector("p").textContent : null, ready: true };`);

/** File › Open… answered with `path` through the scripted dialogs; waits until the editor holds `length`. */
export async function openThroughMenu(app, dialogs, path, length, timeoutMs) {
  await waitForMenus(app);
  dialogs.answer({ expect: "open", answer: path });
  await chooseMenu(app, "File", "Open…");
  await waitFor(async () => (await pageState(app).catch(() => null))?.length === length, {
    timeoutMs,
    intervalMs: 100,
    what: "the opened script",
  });
}

/** Types `text` at the end of the script as keys (WebDriver's key input into the editor). */
export async function typeAtEnd(app, text) {
  await app.driver.execute(`${EDITOR_VIEW} view.focus(); view.dispatch({ selection: { anchor: view.state.doc.length } }); return true;`);
  const { ELEMENT, ...rest } = await app.driver.command("POST", "/element", { using: "css selector", value: ".cm-content" });
  await app.driver.command("POST", `/element/${ELEMENT ?? Object.values(rest)[0]}/value`, { text });
}

/** Pastes `text` at the end of the script, as the writer's paste (one change of the editor). */
export async function pasteAtEnd(app, text) {
  await app.driver.execute(
    `${EDITOR_VIEW} view.focus(); view.dispatch({ selection: { anchor: view.state.doc.length } });
     const data = new DataTransfer(); data.setData("text/plain", arguments[0]);
     view.contentDOM.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
     return true;`,
    [text],
  );
}

/** Control+Q pressed on the program's window, as a writer quits. */
export async function pressQuit(display) {
  const ids = await waitFor(
    async () => (await runOnDisplay(display, "xdotool", ["search", "--onlyvisible", "--name", "QuillFrame Writer$"]).catch(() => "")).trim(),
    { what: "the main window" },
  );
  await runOnDisplay(display, "xdotool", ["windowactivate", "--sync", ids.split("\n")[0]]).catch(() => undefined);
  await runOnDisplay(display, "xdotool", ["mousemove", "60", "500"]);
  await runOnDisplay(display, "xdotool", ["key", "ctrl+q"]);
}
