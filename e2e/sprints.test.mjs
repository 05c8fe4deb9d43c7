// The writing-sprint panel in the real program (the test build under Xvfb, through WebKitWebDriver): the
// appearance a writer picks is still there after a restart over the same data folder.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { freshDataHome, startDisplay, waitFor, withApp } from "./lib/launcher.mjs";

let x;
before(async () => {
  x = await startDisplay();
});
after(async () => {
  await x?.stop();
});

const shownStyle = (app) => app.driver.execute('return document.querySelector("[data-testid=sprint-timer]")?.dataset.timerStyle ?? null');

// The first frame shows "classic"; the stored appearance follows right after.
const panelShows = async (app, style) => {
  try {
    await waitFor(async () => (await shownStyle(app)) === style, { timeoutMs: 10000, what: `the sprint panel in ${style}` });
  } catch {
    assert.equal(await shownStyle(app), style);
  }
};

describe("writing sprints in the real program", () => {
  it("the chosen timer appearance survives a restart", async () => {
    const dataHome = freshDataHome();
    try {
      await withApp(
        x.display,
        async (app) => {
          await panelShows(app, "classic");
          const button = await app.driver.findElement('[data-testid="sprint-timer"] button[title="Switch timer appearance"]');
          await app.driver.click(button);
          await app.driver.click(button);
          await panelShows(app, "popcorn");
          await waitFor(() => app.driver.execute('return localStorage.getItem("quillframe:writer:sprint-style") === "popcorn"'), {
            what: "the stored appearance",
          });
        },
        { dataHome, closeOptions: { keepData: true } },
      );
      await withApp(
        x.display,
        async (app) => {
          await panelShows(app, "popcorn");
          // The drawing's module loads as the panel shows it.
          await waitFor(async () => (await app.driver.execute('return document.querySelectorAll("[data-testid=sprint-popcorn-pot]").length')) === 1, {
            what: "the popcorn drawing",
          });
        },
        { dataHome },
      );
    } finally {
      rmSync(dataHome, { recursive: true, force: true });
    }
  });
});
