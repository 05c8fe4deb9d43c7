// Updates end to end: the real test program (a copy of it, since an update replaces the program file)
// against the fake update server on loopback, which the test build trusts and points at. Packages are
// the test program under another version, signed with minisign at test time.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync, mkdirSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { binary, launchApp, startDisplay, waitFor } from "./lib/launcher.mjs";
import { startFakeUpdateServer } from "../tools/fake-update-server/server.mjs";
import { makeKeyPair, manifest, platformName, programWithVersion, sign } from "../tools/fake-update-server/packages.mjs";

const fixtures = resolve("build/test-fixtures/updates");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const CURRENT = JSON.parse(readFileSync("config/build_defaults.json", "utf8")).version;
const NEWER = CURRENT.replace(/\d+$/, (n) => String(Number(n) + 3));
const OLDER = CURRENT.replace(/\d+$/, (n) => String(Number(n) - 1));
const MANIFEST = "/writer/latest.json";
const UNREACHABLE = "Could not reach 127.0.0.1. Check your connection and try again.";
const UNVERIFIED = "The update could not be verified, so it was not installed.";
const UP_TO_DATE = `You're up to date. QuillFrame Writer ${CURRENT} is the latest version.`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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
const clickButton = (app, label) =>
  app.driver.execute(
    `const b = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);
     if (!b) return false; b.click(); return true;`,
    [label],
  );
async function waitBanner(app, expected, timeoutMs = 15000) {
  let last = null;
  await waitFor(async () => (last = await bannerText(app)) === expected, { timeoutMs, what: `the banner "${expected}" (last: "${last}")` });
}
async function checkAndWait(app, expected, timeoutMs) {
  assert.ok(await clickButton(app, "Check for Updates…"));
  await waitBanner(app, expected, timeoutMs);
}

async function withProgram(program, body, env = {}) {
  const app = await launchApp({ display: x.display, program, env });
  try {
    await waitFor(() => app.driver.execute("return window.__qfFirstScriptAt ?? null"), { timeoutMs: 15000, what: "the page" });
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
        await waitFor(
          async () => {
            const text = await bannerText(app).catch(() => null);
            if (text) seen.add(text);
            return sha256(readFileSync(program)) === sha256(newer);
          },
          { timeoutMs: 30000, intervalMs: 20, what: "the program file to be replaced" },
        );
        assert.ok([...seen].some((t) => new RegExp(`^Downloading QuillFrame Writer ${NEWER.replace(/\./g, "\\.")}… \\d+%$`).test(t)), [...seen].join(" | "));
      },
      { QF_TEST_DIALOGS: answers },
    );
    assert.equal(readFileSync(saved, "utf8"), "INT. HOUSE - DAY");
    assert.deepEqual(readdirSync(join(program, "..")), ["quillframe-writer"]);
    try {
      // The same process now runs the new program file, which reports the new version.
      await waitFor(() => server.requests.some((r) => r.path === MANIFEST), { timeoutMs: 40000, what: "the new program's check" });
      const check = server.requests.find((r) => r.path === MANIFEST);
      assert.equal(check.headers["user-agent"], `quillframe-writer/${NEWER} (linux; ${platformName().slice(6)})`);
      assert.equal(readlinkSync(`/proc/${pid}/exe`), program);
    } finally {
      for (const p of processesOf(program)) process.kill(Number(p), "SIGTERM");
    }
  });
});
