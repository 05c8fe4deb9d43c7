// The typing scenario of the screenplay editor, written against a small driver so that it runs the
// same in a browser (playwright-core) and in the real program (WebDriver):
//   driver.type(text)        types text character by character into the focused editor
//   driver.press(key)        presses "Tab", "Shift+Tab" or "Enter"
//   driver.evaluate(source)  runs a script expression in the page and answers its value
//   driver.pause(ms)
// The page expressions below read the editor's DOM: one entry per rendered line, and the options of
// the completion list when it is open.

export const READ_LINES = `(() => {
  const content = document.querySelector('[data-testid="writer-cm6-shell"] .cm-content');
  if (!content) return null;
  return [...content.querySelectorAll(".cm-line")].map((line) => {
    const copy = line.cloneNode(true);
    const placeholder = copy.querySelector(".cm-cue-placeholder");
    if (placeholder) placeholder.remove();
    copy.querySelectorAll(".cm-widgetBuffer").forEach((b) => b.remove());
    const kind = [...line.classList].find((c) => c.startsWith("cm-") && c !== "cm-line" && c !== "cm-activeLine" && c !== "cm-title-page");
    return { text: copy.textContent, kind: kind ? kind.slice(3) : null, cuePlaceholder: Boolean(placeholder) };
  });
})()`;

export const READ_COMPLETIONS = `(() => [...document.querySelectorAll(".cm-tooltip-autocomplete li .cm-completionLabel")].map((e) => e.textContent))()`;

const SETTLE_MS = 250;

function same(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * Runs the scenario; `report(name, ok, detail)` receives each check. Answers the number of failed checks.
 */
export async function runTypingScenario(driver, report) {
  let failed = 0;
  const check = (name, ok, detail) => {
    if (!ok) failed++;
    report(name, ok, detail);
  };

  // Waits until the page shows what is expected (the DOM follows an edit within a frame or two).
  async function expectPage(name, expression, expected, timeoutMs = 2000) {
    const until = Date.now() + timeoutMs;
    let actual;
    for (;;) {
      actual = await driver.evaluate(expression);
      if (same(actual, expected) || Date.now() > until) break;
      await driver.pause(50);
    }
    check(name, same(actual, expected), same(actual, expected) ? "" : `expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
  }
  const lines = [];
  const expectLines = (name) =>
    expectPage(name, `(${READ_LINES}).map((l) => [l.text, l.kind])`, lines.map(([t, k]) => [t, k]));
  const setLines = (...rows) => {
    lines.length = 0;
    lines.push(...rows);
  };
  const typeAndSettle = async (text) => {
    await driver.type(text);
    await driver.pause(SETTLE_MS);
  };
  const press = async (key) => {
    await driver.press(key);
    await driver.pause(SETTLE_MS);
  };

  await typeAndSettle("int. kitchen - night");
  await press("Enter");
  setLines(["int. kitchen - night", "scene-heading"], ["", "empty"], ["", "empty"]);
  await expectLines("a heading typed by hand, then Enter adds a blank line");

  await typeAndSettle("John enters.");
  await press("Enter");
  setLines(...lines.slice(0, 2), ["John enters.", "action"], ["", "empty"], ["", "empty"]);
  await expectLines("action, then Enter adds a blank line");

  await press("Tab");
  await expectPage(
    "Tab on a blank line shows the cue placeholder",
    `(${READ_LINES}).map((l) => l.cuePlaceholder)`,
    [false, false, false, false, true],
  );
  await typeAndSettle("john");
  setLines(...lines.slice(0, 4), ["JOHN", "character"]);
  await expectLines("a name typed on the waiting line comes out in capitals as a cue");
  await press("Enter");
  setLines(...lines, ["", "empty"]);
  await expectLines("Enter after the cue leaves the cursor ready for dialogue");

  await typeAndSettle("Hello there.");
  setLines(...lines.slice(0, 5), ["Hello there.", "dialogue"]);
  await expectLines("the speech is dialogue");
  await press("Tab");
  setLines(...lines.slice(0, 5), ["(Hello there.)", "parenthetical"]);
  await expectLines("Tab turns dialogue into a parenthetical");
  await press("Tab");
  setLines(...lines.slice(0, 5), ["Hello there.", "dialogue"]);
  await expectLines("Tab turns the parenthetical back into dialogue");
  await press("Enter");
  setLines(...lines, ["", "empty"], ["", "empty"]);

  await typeAndSettle("JO");
  await expectPage("completion offers the script's character names", READ_COMPLETIONS, ["JOHN"]);
  await press("Enter");
  setLines(...lines.slice(0, 7), ["JOHN", "character"]);
  await expectLines("Enter chooses the name");
  await press("Enter");
  await typeAndSettle("Bye.");
  await press("Enter");
  setLines(...lines, ["Bye.", "dialogue"], ["", "empty"], ["", "empty"]);
  await expectLines("a second speech");

  await typeAndSettle("ext");
  await expectPage("completion offers scene-heading prefixes", READ_COMPLETIONS, ["EXT."]);
  await press("Enter");
  await expectPage("after the prefix, the script's locations", READ_COMPLETIONS, ["KITCHEN"]);
  await press("Enter");
  await expectPage(
    "after the location, the times of day: the script's first",
    `${READ_COMPLETIONS}.slice(0, 3)`,
    ["NIGHT", "DAY", "CONTINUOUS"],
  );
  await press("Enter");
  setLines(...lines.slice(0, 10), ["EXT. KITCHEN - NIGHT", "scene-heading"]);
  await expectLines("the completed heading");

  await press("Enter");
  await typeAndSettle("john walks in");
  setLines(...lines, ["", "empty"], ["john walks in", "action"]);
  await expectLines("lower-case text after a blank line is action");
  const last = lines.length - 1;
  const cycle = [
    ["Tab", "JOHN WALKS IN", "character"],
    ["Tab", ".JOHN WALKS IN", "scene-heading"],
    ["Tab", "> JOHN WALKS IN", "transition"],
    ["Shift+Tab", ".JOHN WALKS IN", "scene-heading"],
    ["Shift+Tab", "JOHN WALKS IN", "character"],
    ["Shift+Tab", "!JOHN WALKS IN", "action"],
  ];
  for (const [key, text, kind] of cycle) {
    await press(key);
    lines[last] = [text, kind];
    await expectLines(`${key} converts the line to ${kind}`);
  }

  // A note stands apart like action: the name typed after it is a cue, not more of a paragraph.
  await press("Enter");
  await typeAndSettle("[[Ask Tom about the lens.]]");
  await press("Enter");
  setLines(...lines, ["", "empty"], ["[[Ask Tom about the lens.]]", "note"], ["", "empty"], ["", "empty"]);
  await expectLines("a note, then Enter adds a blank line");
  for (const text of ["MARA", "(reading)", "Fourth of March."]) {
    await typeAndSettle(text);
    await press("Enter");
  }
  setLines(...lines.slice(0, -1), ["MARA", "character"], ["(reading)", "parenthetical"], ["Fourth of March.", "dialogue"], ["", "empty"], ["", "empty"]);
  await expectLines("a speech typed after the note has its speaker");
  return failed;
}

const WEBDRIVER_KEYS = { Tab: "\uE004", Enter: "\uE007", Shift: "\uE008", Control: "\uE009", End: "\uE010" };

/**
 * The scenario's driver over a W3C WebDriver session, for the real program under WebKitWebDriver.
 * `command(method, path, body)` sends one command of the session (path after /session/{id}).
 */
export function webDriverTypingDriver(command) {
  const keys = (actions) =>
    command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  const stroke = (value) => [
    { type: "keyDown", value },
    { type: "keyUp", value },
  ];
  return {
    async type(text) {
      for (const ch of text) await keys(stroke(ch));
    },
    async press(key) {
      const parts = key.split("+").map((part) => WEBDRIVER_KEYS[part] ?? part);
      const main = parts.pop();
      await keys([
        ...parts.map((value) => ({ type: "keyDown", value })),
        ...stroke(main),
        ...parts.reverse().map((value) => ({ type: "keyUp", value })),
      ]);
    },
    evaluate: (expression) => command("POST", "/execute/sync", { script: `return ${expression};`, args: [] }),
    pause: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  };
}
