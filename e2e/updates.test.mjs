// Updates end to end: the real test program (a copy of it, since an update replaces the program file)
// against the fake update server on loopback, which the test build trusts and points at. Packages are
// the test program under another version, signed with minisign at test time.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync, writeFileSync, mkdirSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { binary, launchApp, logLines, startDisplay, waitFor, waitForFirstScript } from "./lib/launcher.mjs";
import { chooseMenu } from "./lib/writerMenus.mjs";
import { resetPeakMemory, statusKiB } from "./lib/program.mjs";
import { startFakeUpdateServer } from "../tools/fake-update-server/server.mjs";
import { makeKeyPair, manifest, platformName, programWithVersion, sign } from "../tools/fake-update-server/packages.mjs";

const fixtures = resolve("build/test-fixtures/updates");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const CURRENT = JSON.parse(readFileSync("config/build_defaults.json", "utf8")).version;
const NEWER = CURRENT.replace(/\d+$/, (n) => String(Number(n) + 3));
const OLDER = CURRENT.replace(/\d+$/, (n) => String(Number(n) - 1));
const MANIFEST = "/writer/latest.json";
// The page (the same in the release and the test build) names the release manifest's host.
const UPDATE_HOST = new URL(JSON.parse(readFileSync("config/build_defaults.json", "utf8")).updateManifestUrl).hostname;
const UNREACHABLE = `Could not reach ${UPDATE_HOST}. Check your connection and try again.`;
const UNVERIFIED = "The update could not be verified, so it was not installed.";
const UP_TO_DATE = `You're up to date. QuillFrame Writer ${CURRENT} is the latest version.`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The test build's connect and stall time-outs (config/updater_policy.cpp), short so a silent server ends
// quickly; a release's 15 s and 30 s in a test build must fail the rows that meet them.
const TEST_CONNECT_MS = 3000;
const TEST_STALL_MS = 3000;
// The line the program logs when a bound ended an update request: how long it waited and the bounds in force.
const TIMED_OUT = /update request timed out after (\d+) ms \(connect time-out (\d+) ms, stall time-out (\d+) ms, whole-request bound (?:\d+ ms|none)\)/;
const timeOuts = (app) => logLines(app).map((line) => TIMED_OUT.exec(line)).filter(Boolean).map(([, waited, connect, stall]) => ({
  waited: Number(waited), connect: Number(connect), stall: Number(stall),
}));

let x;
let server;
let work;
let newer; // the newer package's bytes
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-updates-"));
  server = await startFakeUpdateServer({ dir: fixtures, port });
  newer = programWithVersion(binary, CURRENT, NEWER);
});
after(async () => {
  await server?.close();
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

let installs = 0;
// A folder of its own holding a copy of the test program, as a writer's own installation would.
function installCopy() {
  const dir = join(work, `install-${++installs}`);
  mkdirSync(dir);
  const program = join(dir, "quillframe-writer");
  copyFileSync(binary, program);
  chmodSync(program, 0o755);
  return program;
}

const comment = (version, platform = platformName()) => `version:${version} platform:${platform}`;

function offer(version, bytes, { signature, url = `${server.origin}/pkg`, notes } = {}) {
  server.route("/pkg", { body: bytes });
  server.route(MANIFEST, {
    json: manifest({ version, url, notes, signature: signature ?? sign(work, join(fixtures, "update.key"), bytes, comment(version)) }),
  });
}

const BANNER = `const banner = document.querySelector('.qf-notice'); `;
const bannerText = (app) => app.driver.execute(`${BANNER} return banner ? banner.querySelector('p').textContent : null;`);
// Clicks the button with this label once the page shows it; false when it never does.
const clickButton = (app, label) =>
  waitFor(
    () =>
      app.driver.execute(
        `const b = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);
         if (!b) return false; b.click(); return true;`,
        [label],
      ),
    { what: `the button "${label}"` },
  ).catch(() => false);
async function waitBanner(app, expected, timeoutMs = 15000) {
  let last = null;
  await waitFor(async () => (last = await bannerText(app)) === expected, { timeoutMs, what: `the banner "${expected}" (last: "${last}")` });
}
// Help › an entry, once the page's menu bar is there; false when it never is.
const clickHelp = (app, label) =>
  waitFor(() => chooseMenu(app, "Help", label).then(() => true, () => false), { what: `Help › ${label}` }).catch(() => false);
async function checkAndWait(app, expected, timeoutMs) {
  assert.ok(await clickHelp(app, "Check for Updates…"));
  await waitBanner(app, expected, timeoutMs);
}

async function withProgram(program, body, env = {}) {
  const app = await launchApp({ display: x.display, program, env });
  try {
    await waitForFirstScript(app);
    // The page script runs before React has put the editor in the workspace.
    await waitFor(() => app.driver.execute("return document.querySelector('.cm-content') !== null || null"), { timeoutMs: 15000, what: "the editor" });
    return await body(app);
  } finally {
    await app.close();
  }
}

// The processes running this program file (before and after it was replaced).
function processesOf(program) {
  return readdirSync("/proc").filter((e) => /^\d+$/.test(e)).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`).startsWith(program);
    } catch {
      return false;
    }
  });
}

describe("updates", () => {
  it("installs a signed newer version after saving the script, and restarts into it", async () => {
    const program = installCopy();
    const saved = join(work, "restart-script.fountain");
    const answers = join(work, "restart-answers.jsonl");
    writeFileSync(answers, JSON.stringify({ expect: "save", answer: saved }) + "\n");
    offer(NEWER, newer, { notes: "  Faster saving.\n<b>not bold</b>  " });
    server.route("/pkg", { body: newer, chunkSize: 512 * 1024, chunkDelayMs: 40 });
    let pid;
    await withProgram(
      program,
      async (app) => {
        [pid] = processesOf(program);
        const content = await app.driver.findElement(".cm-content");
        await app.driver.command("POST", `/element/${content}/value`, { text: "INT. HOUSE - DAY" });
        await checkAndWait(app, `QuillFrame Writer ${NEWER} is ready to install.`);
        // Release notes are text: the markup shows as written.
        const details = await app.driver.execute(`${BANNER} const d = banner.querySelector('details'); return [d.querySelector('summary').textContent, d.querySelector('div').textContent, d.querySelector('b') === null];`);
        assert.deepEqual(details, ["What's new", "Faster saving.\n<b>not bold</b>", true]);
        // The restarted program checks again at its start, and says which version it is.
        await app.driver.execute("localStorage.removeItem('quillframe:writer:update-last-check')");
        await sleep(1500);
        server.requests.length = 0;
        assert.ok(await clickButton(app, "Restart to update"));
        const seen = new Set();
        // Hashing the program at every look would starve the update server, which runs in this process:
        // the file is read only once it is no longer the one it was.
        const before = statSync(program);
        const wanted = sha256(newer);
        await waitFor(
          async () => {
            const text = await bannerText(app).catch(() => null);
            if (text) seen.add(text);
            const now = statSync(program);
            if (now.ino === before.ino && now.mtimeMs === before.mtimeMs) return false;
            return sha256(readFileSync(program)) === wanted;
          },
          { timeoutMs: 30000, intervalMs: 20, what: "the program file to be replaced" },
        );
        assert.ok([...seen].some((t) => new RegExp(`^Downloading QuillFrame Writer ${NEWER.replace(/\./g, "\\.")}… \\d+%$`).test(t)), [...seen].join(" | "));
        // The same process now runs the new program file, which reports the new version. It is checked while
        // the program's session is still open: closing the session ends every process it started.
        // The old program's own start-up check may still fall due after the last check was cleared: the
        // new program's check is the one that names the new version.
        const agent = `quillframe-writer/${NEWER} (linux; ${platformName().slice(6)})`;
        await waitFor(() => server.requests.some((r) => r.path === MANIFEST && r.headers["user-agent"] === agent), {
          timeoutMs: 40000,
          what: `the new program's check (seen: ${server.requests.map((r) => r.headers["user-agent"]).join(", ")})`,
        });
        assert.equal(readlinkSync(`/proc/${pid}/exe`), program);
      },
      { QF_TEST_DIALOGS: answers },
    );
    assert.equal(readFileSync(saved, "utf8"), "INT. HOUSE - DAY");
    assert.deepEqual(readdirSync(join(program, "..")), ["quillframe-writer"]);
    for (const p of processesOf(program)) process.kill(Number(p), "SIGTERM");
  });

  it("refuses every package it cannot trust, leaving the program file as it was and no file beside it", async () => {
    const program = installCopy();
    const original = sha256(readFileSync(program));
    const key = join(fixtures, "update.key");
    const other = makeKeyPair(work);
    const changed = Buffer.from(newer);
    changed[changed.length >> 1] ^= 1;
    const signed = sign(work, key, newer, comment(NEWER));
    const lines = signed.split("\n");
    const flipped = Buffer.from(lines[1], "base64");
    flipped[40] ^= 1;
    const badSignature = [lines[0], flipped.toString("base64"), ...lines.slice(2)].join("\n");
    const cases = [
      ["a bad signature", () => offer(NEWER, newer, { signature: badSignature }), UNVERIFIED],
      ["a signature by another key", () => offer(NEWER, newer, { signature: sign(work, other.secretKey, newer, comment(NEWER)) }), UNVERIFIED],
      ["one changed byte in the package", () => (offer(NEWER, newer, { signature: signed }), server.route("/pkg", { body: changed })), UNVERIFIED],
      ["a trusted comment naming an older version", () => offer(NEWER, newer, { signature: sign(work, key, newer, comment(OLDER)) }), UNVERIFIED],
      ["a trusted comment naming another platform", () => offer(NEWER, newer, { signature: sign(work, key, newer, comment(NEWER, "windows-x86_64")) }), UNVERIFIED],
      ["an http package address", () => offer(NEWER, newer, { signature: signed, url: `http://127.0.0.1:${port}/pkg` }),
        "Could not check for updates: The update's download address is not https; the update was refused."],
      ["a package redirected to http", () => (offer(NEWER, newer, { signature: signed }), server.route("/pkg", { redirect: `http://127.0.0.1:${port}/plain` })),
        "Could not check for updates: The update server redirected to an address that is not https; the update was refused."],
      ["a download cut short", () => (offer(NEWER, newer, { signature: signed }), server.route("/pkg", { body: newer, cutAfter: 200000 })), UNREACHABLE],
      ["a download that stalls", () => (offer(NEWER, newer, { signature: signed }), server.route("/pkg", { hang: true })), UNREACHABLE, "stalls"],
      ["an older version", () => offer(OLDER, newer), UP_TO_DATE],
      ["the same version", () => offer(CURRENT, newer), UP_TO_DATE],
      ["a manifest redirected to http", () => server.route(MANIFEST, { redirect: `http://127.0.0.1:${port}${MANIFEST}` }),
        "Could not check for updates: The update server redirected to an address that is not https; the update was refused."],
      ["a manifest that never answers", () => server.route(MANIFEST, { hang: true }), UNREACHABLE, "stalls"],
    ];
    await withProgram(program, async (app) => {
      for (const [what, set, expected, stalls] of cases) {
        server.clear();
        const loggedBefore = timeOuts(app).length;
        set();
        assert.ok(await clickHelp(app, "Check for Updates…"), what);
        // A silent server ends in the program's time-outs (3 s each in the test build), not "checking" for
        // good. The waits are hang guards with room for a loaded machine, where downloading and verifying
        // the program-sized package alone took more than 15 s.
        await waitFor(async () => (await bannerText(app)) !== "Checking for updates…", { timeoutMs: 90_000, what: `${what}: the check to end` });
        if ((await bannerText(app)) === `QuillFrame Writer ${NEWER} is ready to install.`) assert.ok(await clickButton(app, "Restart to update"));
        let last;
        await waitFor(async () => (last = await bannerText(app)) === expected, { timeoutMs: 90_000, what: `${what}: "${expected}"` }).catch((error) => {
          throw new Error(`${error.message} (last: "${last}")`);
        });
        assert.equal(sha256(readFileSync(program)), original, what);
        assert.deepEqual(readdirSync(join(program, "..")), ["quillframe-writer"], what);
        // A silent server is ended by the stall bound, the test build's short one, and not before it ran
        // out: told by the bounds the program reports, not by a wall clock a loaded machine can stretch.
        const ended = timeOuts(app).slice(loggedBefore);
        if (stalls) {
          assert.ok(ended.length >= 1, `${what}: the program says a bound ended the request`);
          for (const t of ended) {
            assert.deepEqual({ connect: t.connect, stall: t.stall }, { connect: TEST_CONNECT_MS, stall: TEST_STALL_MS }, `${what}: the bounds in force`);
            assert.ok(t.waited >= TEST_STALL_MS, `${what}: ended by the stall bound after ${t.waited} ms`);
          }
        }
      }
      // After the silent server, the next check runs (nothing stays busy).
      server.clear();
      offer(CURRENT, newer);
      await checkAndWait(app, UP_TO_DATE);
    });
  });

  // Each row: what the server does, the banner it ends in, the time it took, the program's peak memory
  // above its start (the manifest is read into memory, at most 1 MiB; the package goes to disk), the
  // process still running, no file left beside the program, and a second check that then works.
  it("a hostile update server costs bounded time and memory, and the next check works", async () => {
    const program = installCopy();
    const folder = join(program, "..");
    const MANIFEST_LIMIT_KiB = 1024;
    // Worker threads' first use of their own malloc arenas (a loaded machine overlaps more threads, so
    // more arenas) and the TLS libraries' first load: far below what reading a body unbounded costs.
    const ALLOCATOR_SLACK_KiB = 16 * 1024;
    const signed = sign(work, join(fixtures, "update.key"), newer, comment(NEWER));
    const manifestText = (version) =>
      JSON.stringify(manifest({ version, url: `${server.origin}/pkg`, signature: sign(work, join(fixtures, "update.key"), newer, comment(version)) }));
    const NOT_OURS = "Could not check for updates: The update manifest is not in the expected form.";
    const READY = `QuillFrame Writer ${NEWER} is ready to install.`;
    const rows = [
      // A manifest that trickles 2 bytes a second after its first member: the whole request ends at 20 s.
      { what: "a manifest trickled at 2 B/s", expected: UNREACHABLE, boundMs: 20_000,
        set: () => {
          const text = manifestText(NEWER);
          server.route(MANIFEST, { body: Buffer.from(text), trickleAfter: text.indexOf(",") + 1, trickleBytesPerSecond: 2 });
        } },
      // A package that sends 99% and then trickles: below the minimum rate over the window, it ends.
      { what: "a package trickled at 2 B/s after 99%", expected: UNREACHABLE, boundMs: 15_000, download: true,
        set: () => {
          offer(NEWER, newer, { signature: signed });
          server.route("/pkg", { body: newer, trickleAfter: Math.floor(newer.length * 0.99), trickleBytesPerSecond: 2 });
        } },
      { what: "a spoofed version (0.2.9-U+202E exe.fdp)", expected: NOT_OURS, boundMs: 5_000,
        set: () => server.route(MANIFEST, { body: Buffer.from(manifestText(NEWER).replace(`"version":"${NEWER}"`, `"version":"${NEWER}-\u202Eexe.fdp"`)) }) },
      { what: "the version named twice", expected: NOT_OURS, boundMs: 5_000,
        set: () => server.route(MANIFEST, { body: Buffer.from(manifestText(NEWER).replace("{", `{"version":"${OLDER}",`)) }) },
      { what: "a 2 MiB manifest", expected: "Could not check for updates: The update server offered more data than an update may have.", boundMs: 5_000,
        set: () => server.route(MANIFEST, { body: Buffer.from(manifestText(NEWER).replace("{", `{"padding":"${"x".repeat(2 * 1024 * 1024)}",`)) }) },
    ];
    await withProgram(program, async (app) => {
      for (const row of rows) {
        server.clear();
        row.set();
        const startKiB = statusKiB(app.pid, "VmRSS");
        resetPeakMemory(app.pid);
        const started = Date.now();
        assert.ok(await clickHelp(app, "Check for Updates…"), row.what);
        if (row.download) {
          await waitBanner(app, READY);
          assert.ok(await clickButton(app, "Restart to update"));
        }
        let last;
        await waitFor(async () => (last = await bannerText(app)) === row.expected, { timeoutMs: row.boundMs + 15_000, what: `${row.what}: "${row.expected}" (last: "${last}")` });
        const ms = Date.now() - started;
        const peakKiB = Math.max(0, statusKiB(app.pid, "VmHWM") - startKiB);
        const running = app.running() && app.status() === null;
        console.log(`${row.what.padEnd(40)} ${String(ms).padStart(6)} ms  peak +${String(peakKiB).padStart(6)} KiB  running: ${running}  → ${last}`);
        assert.ok(running, `${row.what}: the program is still running`);
        assert.ok(ms < row.boundMs + 10_000, `${row.what} took ${ms} ms`);
        assert.ok(peakKiB <= 3 * MANIFEST_LIMIT_KiB + ALLOCATOR_SLACK_KiB, `${row.what}: peak +${peakKiB} KiB`);
        assert.deepEqual(readdirSync(folder), ["quillframe-writer"], `${row.what}: no file left beside the program`);
        // Nothing stays busy: the next check runs and finds the sound offer.
        server.clear();
        offer(NEWER, newer, { signature: signed });
        await checkAndWait(app, READY);
      }
    });
  });

  it("checks once about 10 s after start, sending no cookie or credentials; never with automatic checks off", async () => {
    offer(CURRENT, newer);
    const program = installCopy();
    // Counted from before the start, which a loaded machine stretches: the check cannot come sooner than
    // its 10 s, and comes long before the hourly one.
    const launched = Date.now();
    await withProgram(program, async (app) => {
      server.requests.length = 0;
      await waitFor(() => server.requests.length > 0, { timeoutMs: 40_000, what: "the automatic check" });
      const elapsed = Date.now() - launched;
      assert.ok(elapsed > 9000 && elapsed < 40_000, `the check came ${elapsed} ms after the start`);
      await sleep(2000);
      assert.equal(server.requests.length, 1);
      const [request] = server.requests;
      assert.equal(request.path, MANIFEST);
      assert.equal(request.headers.cookie, undefined);
      assert.equal(request.headers.authorization, undefined);
      assert.match(request.headers["user-agent"], new RegExp(`^quillframe-writer/${CURRENT.replace(/\./g, "\\.")} \\(linux; \\w+\\)$`));
      // Nothing newer, an automatic check: no banner.
      assert.equal(await bannerText(app), null);
    });
    await withProgram(installCopy(), async (app) => {
      server.requests.length = 0;
      assert.ok(await clickHelp(app, "About QuillFrame Writer…"));
      // The dialog's module may still be loading when it is opened right after start.
      await waitFor(() => app.driver.execute(`return document.querySelector('[role="dialog"] #desktop-about-title') !== null`), { what: "the About dialog" });
      const about = await app.driver.execute(`const d = document.querySelector('[role="dialog"]');
        const box = d.querySelector('input[type="checkbox"]');
        return { title: d.querySelector('#desktop-about-title').textContent, checked: box.checked,
                 label: box.parentElement.textContent, link: d.querySelector('footer a').textContent,
                 href: d.querySelector('footer a').getAttribute('href'), text: d.textContent };`);
      assert.equal(about.title, "QuillFrame Writer");
      assert.equal(about.checked, true);
      assert.equal(about.label, "Check for updates automatically");
      assert.equal(about.link, "quillframe.example");
      assert.equal(about.href, "https://quillframe.example/for/writer?utm_source=quillframe-writer");
      assert.ok(about.text.includes(`The app checks ${UPDATE_HOST} for a newer version once a day.`), about.text);
      await waitFor(() => app.driver.execute(`return document.querySelector('[role="dialog"] header p')?.textContent === 'Version ${CURRENT}'`), { what: "the version" });
      await app.driver.execute(`document.querySelector('[role="dialog"] input[type="checkbox"]').click(); return true;`);
      await app.driver.execute(`document.querySelector('.qf-modal-close').click(); return true;`);
      await sleep(13000);
      assert.deepEqual(server.requests, [], "no check with automatic checks off");
    });
  });

  it("a build that cannot check says so in About, with the automatic check and Check now disabled", async () => {
    await withProgram(binary, async (app) => {
      assert.ok(await clickHelp(app, "About QuillFrame Writer…"));
      const about = await waitFor(() => app.driver.execute(`const d = document.querySelector('[role="dialog"]');
        const box = d?.querySelector('input[type="checkbox"]');
        if (!box || !box.disabled) return null;
        const now = [...d.querySelectorAll("button")].find((b) => b.textContent.trim() === "Check now");
        return { text: d.textContent, checked: box.checked, checkNow: now?.disabled ?? null };`), { what: "About in a build that cannot check" });
      assert.deepEqual([about.checked, about.checkNow], [false, true]);
      assert.ok(about.text.includes(`This build cannot check for updates. It never contacts ${UPDATE_HOST}.`), about.text);
      assert.ok(!about.text.includes("once a day"), about.text);
    }, { QF_TEST_UPDATE_KEY_ABSENT: "1" });
  });

  it("says why when the program file cannot be replaced, and changes nothing", async () => {
    const program = installCopy();
    const folder = join(program, "..");
    const original = sha256(readFileSync(program));
    // A folder the writer may not change: for root (who may write anywhere) an immutable one.
    const lock = (on) =>
      process.getuid() === 0 ? execFileSync("chattr", [on ? "+i" : "-i", folder]) : chmodSync(folder, on ? 0o555 : 0o755);
    offer(NEWER, newer);
    await withProgram(program, async (app) => {
      lock(true);
      try {
        await checkAndWait(app, `QuillFrame Writer ${NEWER} is ready to install.`);
        assert.ok(await clickButton(app, "Restart to update"));
        let last;
        await waitFor(async () => (last = await bannerText(app))?.startsWith("Could not check for updates: QuillFrame Writer cannot replace"), { timeoutMs: 15000, what: `the refusal (last: "${last}")` });
        assert.equal(last, `Could not check for updates: QuillFrame Writer cannot replace its program file ${program} (${process.getuid() === 0 ? "Operation not permitted" : "Permission denied"}): it is installed for all users or on a read-only disk. Update it the way it was installed, or ask whoever manages this computer.`);
      } finally {
        lock(false);
      }
      assert.equal(sha256(readFileSync(program)), original);
      assert.deepEqual(readdirSync(folder), ["quillframe-writer"]);
    });
  });

  it("leaves no file beside the program when it ends during a download", async () => {
    const program = installCopy();
    const folder = join(program, "..");
    offer(NEWER, newer);
    server.route("/pkg", { body: newer, chunkSize: 64 * 1024, chunkDelayMs: 200 });
    await withProgram(program, async (app) => {
      await checkAndWait(app, `QuillFrame Writer ${NEWER} is ready to install.`);
      assert.ok(await clickButton(app, "Restart to update"));
      await waitFor(() => readdirSync(folder).length === 2, { what: "the download's file" });
    });
    await waitFor(() => processesOf(program).length === 0, { timeoutMs: 10000, what: "the program to end" });
    assert.deepEqual(readdirSync(folder), ["quillframe-writer"]);
    // The paced answer stops with its reader: nothing goes on feeding a closed connection.
    await waitFor(() => server.pending().timers === 0 && server.pending().sockets === 0, {
      timeoutMs: 10000,
      what: `the answer to the ended program to stop (${JSON.stringify(server.pending())})`,
    });
    server.clear();
  });
});
