// The account on the page, end to end: the real test program against the fake web service on loopback
// (which the test build trusts and points at), a real keyring on the program's own session bus, and a
// recording fake browser set as the https handler in the program's XDG folders. The writer connects
// from File › "Connect to QuillFrame…", approves, denies or lets a code run out on the fake service,
// restarts the program and disconnects.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, afterEach, before, describe, it } from "node:test";
import { freshDataHome, startDisplay, waitFor, withApp } from "./lib/launcher.mjs";
import { installRecordingBrowser } from "./lib/recordingBrowser.mjs";
import { chooseMenu, closeMenus, menuRows, waitForMenus } from "./lib/writerMenus.mjs";
import { startFakeWebService } from "../tools/fake-web-service/service.mjs";
import { approve, deny } from "../tools/fake-web-service/routes/account.mjs";

const fixtures = resolve("build/test-fixtures/web-service");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const SITE_HOST = new URL(JSON.parse(readFileSync("config/build_defaults.json", "utf8")).siteBaseUrl).hostname;
const CODE = /^[BCDFGHJKLMNPQRSTVWXZ]{4}-?[BCDFGHJKLMNPQRSTVWXZ]{4}$/;
const ANNA = { id: "user-7", email: "anna@example.com" };

let x;
let service;
before(async () => {
  x = await startDisplay();
  service = await startFakeWebService({ dir: fixtures, port });
});
afterEach(() => service.reset());
after(async () => {
  await service?.close();
  await x?.stop();
});

/** The computer's key in the program's keyring (its "api_key"), or null (secret-tool on the program's own bus). */
function keyringKey(app) {
  const run = spawnSync("secret-tool", ["lookup", "service", "com.quillframe.writer", "username", "quillframe-computer-key"], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: app.bus() },
    encoding: "utf8",
  });
  return run.status === 0 && run.stdout !== "" ? JSON.parse(run.stdout).api_key : null;
}

/** The File menu's account entry: the row before the sync entries (two while the script is not linked). */
async function accountEntry(app) {
  await waitForMenus(app);
  const rows = await menuRows(app, "File");
  await closeMenus(app);
  return rows.at(-3).label;
}

/** The account dialog as the writer reads it, or null while it is closed. */
const dialog = (app) =>
  app.driver.execute(`
const box = document.querySelector('[role="dialog"][aria-labelledby="desktop-account-title"]');
if (!box) return null;
return {
  title: box.querySelector("#desktop-account-title").textContent,
  text: box.textContent,
  code: box.querySelector('[aria-label^="Code "]')?.textContent ?? null,
  waiting: box.querySelector('[aria-live="polite"]')?.textContent ?? null,
  alerts: [...box.querySelectorAll('[role="alert"]')].map((a) => a.textContent),
  buttons: [...box.querySelectorAll("button")].map((b) => b.getAttribute("aria-label") ?? b.textContent.trim()),
};`);

async function waitDialog(app, check, what) {
  let last = null;
  try {
    return await waitFor(async () => ((last = await dialog(app)) && check(last) ? last : null), { timeoutMs: 15_000, what });
  } catch (error) {
    error.message += `; the dialog: ${JSON.stringify(last)}`;
    throw error;
  }
}

/** Presses a button of the account dialog by its label (or accessible name). */
async function press(app, label) {
  const pressed = await app.driver.execute(
    `const box = document.querySelector('[role="dialog"][aria-labelledby="desktop-account-title"]');
     const button = box && [...box.querySelectorAll("button")].find((b) => (b.getAttribute("aria-label") ?? b.textContent.trim()) === arguments[0]);
     if (!button || button.disabled) return false;
     button.click();
     return true;`,
    [label],
  );
  assert.ok(pressed, `the dialog's button "${label}"`);
}

/** Opens the dialog from the File menu and asks for a code; answers the code shown. */
async function connectInBrowser(app) {
  await waitForMenus(app);
  await chooseMenu(app, "File", "Connect to QuillFrame…");
  await waitDialog(app, (d) => d.title === "Connect to QuillFrame", "the connect dialog");
  await press(app, "Connect in browser");
  return (await waitDialog(app, (d) => d.code, "the code")).code;
}

const linkOf = (code) => [...service.state.links.values()].find((link) => link.userCode === code);

describe("account on the page", () => {
  it("connects in the browser, stays connected over a restart and disconnects", async () => {
    const dataHome = freshDataHome();
    const opened = installRecordingBrowser(dataHome);
    await withApp(
      x.display,
      async (app) => {
        assert.equal(await accountEntry(app), "Connect to QuillFrame…");
        const signedOut = await menuRows(app, "File");
        await closeMenus(app);
        assert.deepEqual(
          signedOut.filter((r) => r.label === "Edit details…").map((r) => [r.disabled, r.aside]),
          [[true, "Sign in required"]],
        );

        const code = await connectInBrowser(app);
        assert.match(code, CODE);
        const shown = await dialog(app);
        assert.ok(shown.text.includes("Finish in your browser. Check the site shows the same code."), shown.text);
        assert.equal(shown.waiting, `Waiting for you to connect on ${SITE_HOST}…`);
        assert.ok(shown.text.includes(`Go to 127.0.0.1:${port}/link and type the code.`), shown.text);
        assert.deepEqual(shown.alerts, []);
        await waitFor(() => opened().length === 1, { what: "the recording browser" });
        assert.deepEqual(opened(), [`${service.origin}/link?code=${code}`]);
        await press(app, "Open the page again");
        await waitFor(() => opened().length === 2, { what: "the page opened again" });

        approve(service.state, code, ANNA);
        const connected = await waitDialog(app, (d) => d.title === "QuillFrame account", "the connected dialog");
        assert.ok(connected.text.includes("This computer is connected as anna@example.com."), connected.text);
        await press(app, "Close");
        assert.equal(await accountEntry(app), "Connected as anna@example.com…");
        const rows = await menuRows(app, "File");
        await closeMenus(app);
        assert.deepEqual(
          rows.filter((r) => r.label === "Edit details…").map((r) => [r.disabled, r.aside]),
          [[true, `On ${SITE_HOST}`]],
        );
        assert.equal(service.state.keys.size, 1);
        assert.ok(service.state.keys.has(keyringKey(app)), "the key the service handed out is in the keyring");
      },
      { dataHome, closeOptions: { keepData: true } },
    );

    await withApp(
      x.display,
      async (app) => {
        await waitFor(async () => (await accountEntry(app)) === "Connected as anna@example.com…", {
          timeoutMs: 10_000,
          what: "the connected account after the restart",
        });
        await chooseMenu(app, "File", "Connected as anna@example.com…");
        await waitDialog(app, (d) => d.title === "QuillFrame account", "the connected dialog");
        await press(app, "Disconnect");
        await waitFor(async () => (await dialog(app)) === null, { what: "the dialog to close" });
        assert.equal(await accountEntry(app), "Connect to QuillFrame…");
        assert.equal(service.state.revoked.length, 1);
        assert.equal(service.state.keys.size, 0);
        assert.equal(keyringKey(app), null);
      },
      { dataHome, closeOptions: { keepData: true } },
    );

    // Disconnected stays disconnected.
    await withApp(
      x.display,
      async (app) => {
        await new Promise((r) => setTimeout(r, 500));
        assert.equal(await accountEntry(app), "Connect to QuillFrame…");
      },
      { dataHome },
    );
  });

  it("a denied and an expired code show their texts, and a new code can be asked for", async () => {
    const dataHome = freshDataHome();
    installRecordingBrowser(dataHome);
    await withApp(
      x.display,
      async (app) => {
        const first = await connectInBrowser(app);
        deny(service.state, first);
        await waitDialog(app, (d) => d.text.includes("Connecting was cancelled on the website."), "the denied text");
        await press(app, "Get a new code");
        const second = (await waitDialog(app, (d) => d.code && d.code !== first, "a second code")).code;
        assert.match(second, CODE);

        linkOf(second).expiresAt = 0;
        await waitDialog(app, (d) => d.text.includes("That code ran out before it was used."), "the expired text");
        await press(app, "Get a new code");
        const third = (await waitDialog(app, (d) => d.code && d.code !== second, "a third code")).code;
        assert.match(third, CODE);

        // Closing the dialog while waiting gives up the code; nothing was connected.
        await press(app, "Close");
        await waitFor(async () => (await dialog(app)) === null, { what: "the dialog to close" });
        assert.equal(await accountEntry(app), "Connect to QuillFrame…");
        assert.equal(service.state.keys.size, 0);
      },
      { dataHome },
    );
  });
});
