// Proofreading in a real browser (Debian's Chromium on the editor's development page, served with the
// program's content security policy) and in the real program (WebKitGTK through WebKitWebDriver).
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { openEditorPage } from "./editor-browser-page.mjs";
import { STATUS, proofreadingChecks } from "./proofreading-scenario.mjs";
import { launchApp, startDisplay, waitFor } from "./lib/launcher.mjs";
import { chooseMenu, setMenuCheck } from "./lib/writerMenus.mjs";

// The policy the program sends with its page (config/app_config.cpp).
const CSP =
  "base-uri 'self'; child-src blob:; connect-src 'self' blob:; default-src 'self'; font-src 'self'; " +
  "form-action 'none'; frame-ancestors 'none'; frame-src 'none'; img-src 'self' data:; object-src 'none'; " +
  "script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; worker-src blob:";
const ENGINE = "**/proofreading/harper_wasm_slim_bg.wasm";

const poll = (check, what, timeoutMs) => waitFor(check, { what, timeoutMs, intervalMs: 100 });

describe("proofreading in Chromium", () => {
  let session;
  const violations = [];
  before(async () => {
    session = await openEditorPage({ headers: { "Content-Security-Policy": CSP } });
    session.page.on("console", (m) => /Content Security Policy|Refused/.test(m.text()) && violations.push(m.text()));
  });
  after(() => session?.close());

  const driver = {
    evaluate: (expression) => session.page.evaluate(expression),
    hoverMark: async (index) => {
      await session.page.mouse.move(0, 0);
      await session.page.locator(".cm-content .cm-lintRange").nth(index).hover();
    },
    switchOn: (on) => session.page.evaluate((value) => window.__qfDev.setProofreading(value), on),
    waitFor: poll,
  };
  for (const [name, body] of proofreadingChecks(driver)) it(name, body);

  it("runs under the program's content security policy without a violation", () => {
    assert.deepEqual(violations, []);
  });
});

describe("proofreading in Chromium without its engine file", () => {
  it("says the check is unavailable and does not fetch the engine again before the cool-down ends", async () => {
    const session = await openEditorPage({ headers: { "Content-Security-Policy": CSP } });
    try {
      const { page } = session;
      let requests = 0;
      await page.route(ENGINE, (route) => {
        requests++;
        return route.fulfill({ status: 404, body: "" });
      });
      await page.evaluate(() => window.__qfDev.setProofreading(true));
      await poll(async () => (await page.evaluate(STATUS)).endsWith("Spell check unavailable"), "the unavailable status", 30000);
      assert.equal(requests, 1);
      // Switched off and on again: a new run, inside the cool-down.
      await page.evaluate(() => window.__qfDev.setProofreading(false));
      await page.evaluate(() => window.__qfDev.setProofreading(true));
      await page.waitForTimeout(1500);
      assert.match(await page.evaluate(STATUS), /Spell check unavailable$/);
      assert.equal(requests, 1);
    } finally {
      await session.close();
    }
  });
});

describe("proofreading in the program", () => {
  let display;
  let app;
  before(async () => {
    display = await startDisplay();
    app = await launchApp({ display: display.display });
    await poll(() => app.driver.execute("return Boolean(document.querySelector('.cm-content'))"), "the editor", 90_000);
  });
  after(async () => {
    await app?.close();
    await display?.stop();
  });

  const elementIds = async (css) =>
    (await app.driver.command("POST", "/elements", { using: "css selector", value: css })).map((e) => Object.values(e)[0]);
  const driver = {
    evaluate: (expression) => app.driver.execute(`return ${expression};`),
    hoverMark: async (index) => {
      const id = (await elementIds(".cm-content .cm-lintRange"))[index];
      const origin = { "element-6066-11e4-a52e-4f735466cecf": id };
      await app.driver.command("POST", "/actions", {
        actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
          { type: "pointerMove", x: 0, y: 0, origin: "viewport", duration: 0 },
          { type: "pointerMove", x: 0, y: 0, origin, duration: 0 },
        ] }],
      });
    },
    switchOn: async (on) => {
      await setMenuCheck(app, on, "View", "Check spelling");
    },
    waitFor: poll,
  };
  for (const [name, body] of proofreadingChecks(driver)) it(name, body);
});

describe("proofreading in the program without its engine file", () => {
  it("says the check is unavailable and does not fetch the engine again before the cool-down ends", async () => {
    const display = await startDisplay();
    const app = await launchApp({ display: display.display });
    try {
      const run = (expression) => app.driver.execute(`return ${expression};`);
      // A hang guard: the page comes up in seconds, far more on a loaded machine.
      await poll(() => run("Boolean(document.querySelector('.cm-content'))"), "the editor", 90_000);
      // The page's engine file answers 404, as when it is missing from the build.
      await run(`(() => {
        const pageFetch = window.fetch;
        window.__engineRequests = 0;
        window.fetch = (input, init) => {
          if (String(input).includes("/proofreading/")) {
            window.__engineRequests++;
            return Promise.resolve(new Response("", { status: 404 }));
          }
          return pageFetch(input, init);
        };
        return true;
      })()`);
      const toggle = () => chooseMenu(app, "View", "Check spelling");
      await toggle();
      await poll(async () => (await run(STATUS)) === "Spell check unavailable", "the unavailable status", 30000);
      assert.equal(await run("window.__engineRequests"), 1);
      await toggle();
      await toggle();
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.equal(await run(STATUS), "Spell check unavailable");
      assert.equal(await run("window.__engineRequests"), 1);
    } finally {
      await app.close();
      await display.stop();
    }
  });
});
