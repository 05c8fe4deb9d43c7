// The account link end to end: the real test program's account commands, sent from its page, against the
// fake web service (tools/fake-web-service/) on loopback and a real keyring on the program's own bus.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { freshDataHome, launchApp, runOnDisplay, startDisplay, waitFor, waitForFirstScript } from "./lib/launcher.mjs";
import { installRecordingBrowser } from "./lib/recordingBrowser.mjs";
import { isAlive, sessionWrapper } from "./lib/session.mjs";
import { startFakeWebService } from "../tools/fake-web-service/service.mjs";
import { approve, KEY_PREFIX } from "../tools/fake-web-service/routes/account.mjs";

const fixtures = resolve("build/test-fixtures/web-service");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const VERSION = JSON.parse(readFileSync("config/build_defaults.json", "utf8")).version;
const SERVICE = "com.quillframe.writer";
const KEY_ENTRY = "quillframe-computer-key";
const OWED_ENTRY = "quillframe-pending-revoke";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let x;
let service;
// Every error text an account command answered, every log file, and every key and device code the
// service saw, for the search at the end.
const errorTexts = [];
const logs = [];
const secrets = new Set();
function harvest() {
  for (const key of [...service.state.revoked, ...service.state.keys.keys()]) secrets.add(key);
  for (const r of service.requests) {
    if (r.json?.device_code) secrets.add(r.json.device_code);
    const bearer = /^Bearer (.+)$/.exec(r.headers.authorization ?? "")?.[1];
    if (bearer) secrets.add(bearer);
  }
}
// Each test begins with a service that knows nothing (after noting what it saw).
function fresh() {
  harvest();
  service.reset();
}

before(async () => {
  x = await startDisplay();
  service = await startFakeWebService({ dir: fixtures, port });
});
after(async () => {
  await service?.close();
  await x?.stop();
});

// A stand-in browser: GIO launches it for https addresses; it writes each address it is given to a file.
// The addresses each data folder's recording browser was asked to open.
const browsers = new Map();
const opened = (dataHome) => browsers.get(dataHome)();

// The keyring's unlock prompt (a window of gcr-prompter), once it shows; its id.
async function unlockPrompt() {
  const found = await waitFor(
    async () => (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--class", "gcr-prompter"]).catch(() => "")).trim(),
    { timeoutMs: 15000, what: "the keyring's unlock prompt" },
  );
  const id = found.split("\n").at(-1);
  // No window manager gives focus here: keys go to the window under the pointer.
  const geometry = await runOnDisplay(x.display, "xdotool", ["getwindowgeometry", "--shell", id]);
  const at = Object.fromEntries(geometry.trim().split("\n").map((line) => line.split("=")));
  await runOnDisplay(x.display, "xdotool", ["mousemove", String(Number(at.X) + 20), String(Number(at.Y) + 20)]);
  await sleep(300);
  return id;
}
async function dismissPrompt() {
  await unlockPrompt();
  await runOnDisplay(x.display, "xdotool", ["key", "Escape"]);
}
async function answerPrompt(password) {
  await unlockPrompt();
  await runOnDisplay(x.display, "xdotool", ["type", "--delay", "20", password]);
  await runOnDisplay(x.display, "xdotool", ["key", "Return"]);
}

// Starts the program over `dataHome` (kept on close) and waits for its page.
async function start(dataHome, { keyring } = {}) {
  const app = await launchApp({ display: x.display, dataHome, keyring });
  try {
    await waitForFirstScript(app);
  } catch (error) {
    await app.close({ keepData: true });
    throw error;
  }
  const call = async (command) => {
    const answer = await app.driver.executeAsync(
      `const [command, done] = arguments;
       fetch('/__ipc/' + command, {method: 'POST', headers: {'content-type': 'application/json'}, body: '{}'})
         .then(r => r.json()).then(done, e => done({fetchFailed: String(e)}));`,
      [command],
    );
    if (answer && "err" in answer) errorTexts.push(JSON.stringify(answer.err));
    return answer;
  };
  // The keyring entry's text, or null when there is none (secret-tool on the program's bus).
  const secret = (user) => {
    const run = spawnSync("secret-tool", ["lookup", "service", SERVICE, "username", user], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: app.bus() },
      encoding: "utf8",
    });
    return run.status === 0 ? run.stdout : null;
  };
  const store = (user, text) =>
    execFileSync("secret-tool", ["store", "--label=test", "service", SERVICE, "username", user], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: app.bus() },
      input: text,
    });
  return {
    app,
    call,
    secret,
    store,
    async close() {
      logs.push(app.log() ?? "");
      await app.close({ keepData: true });
    },
  };
}

// Stores a keyring entry over `dataHome` while no program runs there: secret-tool on a session bus of
// its own with the data folder's keyring unlocked.
function plantSecret(dataHome, user, text) {
  const input = join(dataHome, "planted-secret");
  writeFileSync(input, text, { mode: 0o600 });
  const store = join(dataHome, "plant-secret.sh");
  writeFileSync(store, `#!/bin/sh\nexec secret-tool store --label=test service ${SERVICE} username ${user} < ${JSON.stringify(input)}\n`, { mode: 0o755 });
  execFileSync(sessionWrapper(dataHome, { binary: store, dataHome }).path, [], { env: { ...process.env, XDG_DATA_HOME: dataHome } });
  rmSync(input);
}

// Runs `body` with a fresh data folder (a fake browser installed), removed afterwards.
async function withData(body) {
  const dataHome = freshDataHome();
  browsers.set(dataHome, installRecordingBrowser(dataHome));
  try {
    return await body(dataHome);
  } finally {
    rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}
// The program over a keyring that exists but is locked: a first start makes the data folder's keyring,
// the second finds it locked.
async function withLockedKeyring(body) {
  return withData(async (dataHome) => {
    await (await start(dataHome)).close();
    const p = await start(dataHome, { keyring: "locked" });
    try {
      return await body(p, dataHome);
    } finally {
      await p.close();
    }
  });
}
async function withProgram(body, options) {
  return withData(async (dataHome) => {
    const p = await start(dataHome, options);
    try {
      return await body(p, dataHome);
    } finally {
      await p.close();
    }
  });
}

// Links the program: start, approve on the service, poll until connected. Answers the link code.
async function link(p, user = { id: "user-7", email: "writer@example.com" }) {
  const started = await p.call("account_connect_start");
  assert.ok(started.ok, JSON.stringify(started));
  approve(service.state, started.ok.userCode, user);
  const polled = await p.call("account_connect_poll");
  assert.deepEqual(polled, { ok: { state: "connected", account: { userId: user.id, email: user.email } } });
  return started.ok;
}
const storedKey = (p) => JSON.parse(p.secret(KEY_ENTRY)).api_key;

const expectedDeviceName = () => {
  try {
    const name = readFileSync("/etc/hostname", "utf8").trim();
    return name === "" ? null : [...name].slice(0, 100).join("");
  } catch {
    return null;
  }
};

describe("account link", () => {
  it("links: sends the start request with this computer's details, opens the link page, stores the key entry and reports the account", async () => {
    fresh();
    await withProgram(async (p, dataHome) => {
      assert.deepEqual(await p.call("account_status"), { ok: null });
      const code = await link(p);
      assert.equal(code.opened, true);
      assert.equal(code.verificationUri, `${service.origin}/link`);
      assert.equal(code.verificationUriComplete, `${service.origin}/link?code=${code.userCode}`);
      assert.deepEqual(opened(dataHome), [code.verificationUriComplete]);

      const [startRequest] = service.requestsTo("POST", "/link/start");
      assert.equal(startRequest.body, JSON.stringify({ app_version: VERSION, device_name: expectedDeviceName(), platform: "linux" }));
      assert.equal(startRequest.headers["user-agent"], `QuillFrame-Writer/${VERSION}`);
      assert.equal(startRequest.headers["content-type"], "application/json");
      assert.equal(startRequest.headers.authorization, undefined);
      assert.equal(startRequest.headers.cookie, undefined);
      const [pollRequest] = service.requestsTo("POST", "/link/poll");
      assert.equal(pollRequest.headers.authorization, undefined);
      assert.deepEqual(Object.keys(pollRequest.json), ["device_code"]);

      const key = [...service.state.keys.keys()][0];
      assert.ok(key.startsWith(KEY_PREFIX));
      assert.equal(
        p.secret(KEY_ENTRY),
        `{"api_key":"${key}","user":{"id":"user-7","email":"writer@example.com"},"confirmed":true}`,
      );
      assert.equal(service.requestsTo("GET", "/me").at(-1).headers.authorization, `Bearer ${key}`);
      assert.deepEqual(await p.call("account_status"), { ok: { userId: "user-7", email: "writer@example.com" } });
      assert.equal(p.secret("quillframe-keychain-check"), null, "the probe leaves no entry");
    });
  });

  it("a keyring that is absent gives the keychain error and sends no link request", async () => {
    fresh();
    await withProgram(
      async (p) => {
        const answer = await p.call("account_connect_start");
        assert.equal(answer.err?.kind, "keychain", JSON.stringify(answer));
        assert.ok(answer.err.message.length > 0);
        assert.equal(service.requests.length, 0);
        assert.equal((await p.call("account_status")).err?.kind, "keychain");
      },
      { keyring: "absent" },
    );
  });

  it("a locked keyring whose unlock prompt is dismissed gives the keychain error and sends no link request", async () => {
    fresh();
    await withLockedKeyring(async (p) => {
      const answering = p.call("account_connect_start");
      // The keyring asks for its password in a window of its own: dismiss it.
      await dismissPrompt();
      const answer = await answering;
      assert.equal(answer.err?.kind, "keychain", JSON.stringify(answer));
      assert.equal(service.requests.length, 0);
    });
  });

  it("signing out with the service down removes the key and owes it; the next start revokes it and clears the entry", async () => {
    fresh();
    await withData(async (dataHome) => {
      const p = await start(dataHome);
      let key;
      try {
        await link(p);
        key = storedKey(p);
        service.script("POST /link/revoke", { refuse: true });
        assert.deepEqual(await p.call("account_sign_out"), { ok: null });
        assert.equal(p.secret(KEY_ENTRY), null);
        assert.equal(p.secret(OWED_ENTRY), JSON.stringify([key]));
        assert.deepEqual(await p.call("account_status"), { ok: null });
      } finally {
        await p.close();
      }
      service.unscript("POST /link/revoke");
      const again = await start(dataHome);
      try {
        await waitFor(() => service.state.revoked.includes(key), { timeoutMs: 10000, what: "the owed revocation" });
        const revoke = service.requestsTo("POST", "/link/revoke").at(-1);
        assert.equal(revoke.headers.authorization, `Bearer ${key}`);
        assert.equal(revoke.body, "null");
        await waitFor(() => again.secret(OWED_ENTRY) === null, { what: "the owed entry to go" });
      } finally {
        await again.close();
      }
    });
  });

  it("a key the service refuses on /me is forgotten", async () => {
    fresh();
    const key = `${KEY_PREFIX}unknown-to-the-service`;
    // The page reads the account status as it starts, so the key is in the keyring before the program
    // runs, and the refusal comes late enough for the status to be read first.
    service.script("GET /me", { delayMs: 3000, status: 401, body: { error: "This computer is no longer connected." } }, { times: 1 });
    await withData(async (dataHome) => {
      plantSecret(dataHome, KEY_ENTRY, JSON.stringify({ api_key: key, user: { id: "u-gone", email: null } }));
      const p = await start(dataHome);
      try {
        assert.deepEqual(await p.call("account_status"), { ok: { userId: "u-gone", email: null } });
        await waitFor(() => p.secret(KEY_ENTRY) === null, { timeoutMs: 10000, what: "the refused key to be deleted" });
        assert.equal(service.requestsTo("GET", "/me")[0].headers.authorization, `Bearer ${key}`);
        assert.deepEqual(await p.call("account_status"), { ok: null });
        assert.equal(p.secret(OWED_ENTRY), null, "a refused key is not owed");
      } finally {
        await p.close();
      }
    });
  });
});

describe("account link security", () => {
  it("a server certificate the test CA did not sign is offline and receives no key", async () => {
    fresh();
    await withProgram(async (p) => {
      await link(p);
      const key = storedKey(p);
      fresh();
      service.useCertificate("stranger");
      const answer = await p.call("account_connect_start");
      assert.equal(answer.err?.kind, "offline", JSON.stringify(answer));
      assert.deepEqual(await p.call("account_sign_out"), { ok: null });
      service.useCertificate("trusted");
      assert.equal(service.requests.length, 0, "no request reached the service");
      assert.equal(p.secret(OWED_ENTRY), JSON.stringify([key]));
    });
  });

  it("a redirect is an answer: its target receives nothing", async () => {
    fresh();
    await withProgram(async (p) => {
      await link(p);
      const key = storedKey(p);
      service.script("POST /link/revoke", { status: 307, headers: { location: `${service.origin}/api/v1/elsewhere` } });
      service.script("POST /link/start", { status: 302, headers: { location: `${service.origin}/api/v1/elsewhere` } });
      const answer = await p.call("account_connect_start");
      assert.deepEqual(answer.err, { kind: "server", message: "QuillFrame could not do that right now.", reference: null });
      assert.deepEqual(await p.call("account_sign_out"), { ok: null });
      assert.deepEqual(service.requestsTo("POST", "/elsewhere"), []);
      assert.deepEqual(service.requestsTo("GET", "/elsewhere"), []);
      assert.equal(p.secret(OWED_ENTRY), JSON.stringify([key]), "not revoked, so owed");
    });
  });

  it("a poll answer whose key lacks the prefix is malformed and the link stays pending", async () => {
    fresh();
    await withProgram(async (p) => {
      const started = await p.call("account_connect_start");
      assert.ok(started.ok);
      service.script("POST /link/poll", { status: 200, body: { api_key: "xxxx_not_ours", user: { id: "u" } } }, { times: 1 });
      const answer = await p.call("account_connect_poll");
      assert.deepEqual(answer.err, { kind: "server", message: "QuillFrame answered in a way this version does not understand.", reference: null });
      assert.equal(p.secret(KEY_ENTRY), null);
      assert.deepEqual(await p.call("account_connect_poll"), { ok: { state: "pending" } });
    });
  });

  it("a user code not of the expected form is malformed and no browser opens", async () => {
    fresh();
    await withProgram(async (p, dataHome) => {
      service.script("POST /link/start", { status: 200, body: { user_code: "https://evil.example/?", expires_in: 900, interval: 5, device_code: "d-1" } });
      const answer = await p.call("account_connect_start");
      assert.deepEqual(answer.err, { kind: "server", message: "QuillFrame answered in a way this version does not understand.", reference: null });
      assert.deepEqual(await p.call("account_open_link"), { ok: null });
      await sleep(300);
      assert.deepEqual(opened(dataHome), []);
      assert.deepEqual(await p.call("account_connect_poll"), { ok: { state: "expired" } });
      assert.equal(service.requestsTo("POST", "/link/poll").length, 0);
    });
  });

  it("a new key the keychain will not keep is revoked at once", async () => {
    fresh();
    // The keychain can keep a key when the link starts (its unlock prompt is answered), and is locked
    // again before the approved key arrives; its unlock prompt is then dismissed.
    await withLockedKeyring(async (p, dataHome) => {
      const starting = p.call("account_connect_start");
      await answerPrompt(readFileSync(join(dataHome, ".keyring-password"), "utf8"));
      const started = await starting;
      assert.ok(started.ok, JSON.stringify(started));
      execFileSync(
        "gdbus",
        ["call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
         "--method", "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"],
        { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: p.app.bus() } },
      );
      approve(service.state, started.ok.userCode);
      const polling = p.call("account_connect_poll");
      await dismissPrompt();
      const answer = await polling;
      assert.equal(answer.err?.kind, "keychain", JSON.stringify(answer));
      const issued = service.state.revoked;
      assert.equal(issued.length, 1, "the new key was revoked at once");
      assert.ok(issued[0].startsWith(KEY_PREFIX));
      assert.equal(service.state.keys.size, 0);
    });
  });
});

describe("account link: exit and secrets", () => {
  it("exit while a request hangs ends within the shell's bound", async () => {
    fresh();
    await withData(async (dataHome) => {
      const p = await start(dataHome);
      try {
        service.script("POST /link/start", { hang: true });
        p.app.driver
          .execute(`fetch('/__ipc/account_connect_start', {method: 'POST', headers: {'content-type': 'application/json'}, body: '{}'}); return true;`)
          .catch(() => undefined);
        await waitFor(() => service.requestsTo("POST", "/link/start").length > 0, { what: "the hanging request" });
        const begun = Date.now();
        await p.app.driver
          .execute(`fetch('/__ipc/quit', {method: 'POST', headers: {'content-type': 'application/json'}, body: '{}'}); return true;`)
          .catch(() => undefined);
        await waitFor(() => !isAlive(p.app.pid), { timeoutMs: 19_000, what: "the program to end" });
        const took = Date.now() - begun;
        // The shell waits at most 1.5 s for the sessions; the rest is the program's own ending, which a
        // loaded machine stretches. A quit that waited for the hanging request would take its 20 s.
        assert.ok(took < 15_000, `the program took ${took} ms to end`);
        assert.equal(await waitFor(() => p.app.status() !== null && String(p.app.status()), { what: "the exit status" }), "0");
      } finally {
        await p.close();
      }
    });
  });

  it("no key, device code or owed key appears in a log line or an error text", () => {
    harvest();
    assert.ok(logs.length > 0 && secrets.size > 0);
    const texts = [...logs, ...errorTexts];
    for (const secret of secrets) {
      for (const text of texts) assert.ok(!text.includes(secret), `a secret appears in: ${text.slice(0, 200)}`);
    }
  });
});
