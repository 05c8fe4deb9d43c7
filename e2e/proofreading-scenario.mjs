// The proofreading checks that run both in Chromium (the editor's development page) and in the real
// program (WebKitGTK): marks, what is never marked, "Add to dictionary" and the switch.
import assert from "node:assert/strict";

export const MARKS = `[...document.querySelectorAll(".cm-content .cm-lintRange")].map((m) => m.textContent)`;
export const ACTIONS = `[...document.querySelectorAll(".cm-tooltip-lint .cm-diagnosticAction")].map((b) => b.textContent)`;
export const STATUS = `document.querySelector('[data-testid="spelling-status"]')?.textContent ?? ""`;

/** Puts text into the editor the way a paste does (select all, then the clipboard's text). */
export const pasteScript = (text) => `(() => {
  const content = document.querySelector(".cm-content");
  content.focus();
  const range = document.createRange();
  range.selectNodeContents(content);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  const data = new DataTransfer();
  data.setData("text/plain", ${JSON.stringify(text)});
  content.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  return content.textContent;
})()`;

export const clickActionScript = (name) => `(() => {
  const button = [...document.querySelectorAll(".cm-tooltip-lint .cm-diagnosticAction")].find((b) => b.textContent === ${JSON.stringify(name)});
  if (!button) return false;
  button.click();
  return true;
})()`;

/**
 * The checks, in order, as [name, body]; they share one page that starts with spell checking off and
 * an empty script. `driver`: {evaluate(expression), hoverMark(index), switchOn(on), waitFor(check, what, ms)}.
 */
export function proofreadingChecks(driver) {
  const marks = () => driver.evaluate(MARKS);
  const waitForMarks = (expected, what) =>
    driver.waitFor(async () => JSON.stringify(await marks()) === JSON.stringify(expected), what, 60000);
  const openTooltip = async (index) => {
    await driver.hoverMark(index);
    await driver.waitFor(async () => (await driver.evaluate(ACTIONS)).length > 0, "the mark's tooltip", 5000);
  };

  return [
    ['"I saw TEH cat." gets one mark offering "THE"', async () => {
      await driver.evaluate(pasteScript("I saw TEH cat."));
      await driver.switchOn(true);
      await waitForMarks(["TEH"], "the mark on TEH");
      assert.match(await driver.evaluate(STATUS), /1 misspelling$/);
      await openTooltip(0);
      assert.deepEqual(await driver.evaluate(ACTIONS), ["Replace with “THE”", "Ignore once", "Add to dictionary"]);
    }],
    ["a cue, a [[note]] and the title page are not marked", async () => {
      await driver.evaluate(
        pasteScript("Title: Blorfy Zorpish\nAuthor: Teh Writer\n\nINT. HOUSE - DAY\n\nBLORFY\nI saw teh cat. [[teh zorpish note]]\n"),
      );
      await waitForMarks(["teh"], "only the dialogue's typo marked");
    }],
    ['"Add to dictionary" stores the word and the mark is gone after the next run', async () => {
      await driver.evaluate(pasteScript("The blorfy cat sat by a zorpish door."));
      await waitForMarks(["blorfy", "zorpish"], "two marks");
      await openTooltip(0);
      assert.equal(await driver.evaluate(clickActionScript("Add to dictionary")), true);
      await waitForMarks(["zorpish"], "the added word no longer marked");
      const stored = await driver.evaluate(`localStorage.getItem("quillframe:writer:proofreading-dictionary")`);
      assert.deepEqual(JSON.parse(stored), ["blorfy"]);
    }],
    ["turning the switch off removes all marks", async () => {
      await driver.switchOn(false);
      await waitForMarks([], "no marks");
      // The marks' gutter keeps its place, so the text does not move, but shows no mark.
      assert.equal(await driver.evaluate(`document.querySelectorAll(".cm-gutter-lint .cm-lint-marker").length`), 0);
      assert.equal(await driver.evaluate(`document.querySelectorAll(".cm-gutter-lint").length`), 1);
    }],
  ];
}
