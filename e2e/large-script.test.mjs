// The largest script the program opens, in the real program (WebKitGTK under Xvfb), made at test time
// and opened through File › Open…. Timeouts are hang guards only and the memory bound a generous guard:
// the benchmark (tools/bench/large-script-bench.mjs) prints the times and the peak beside the text's size.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { identifier, startDisplay, waitFor, withApp } from "./lib/launcher.mjs";
import { webProcessOf } from "./lib/hostileImports.mjs";
import { openThroughMenu, pageState, pasteAtEnd, pressQuit, writeLargeScript } from "./lib/largeScript.mjs";
import { resetPeakMemory, statusKiB } from "./lib/program.mjs";
import { readRecoveryCopies } from "./lib/recoveryCopies.mjs";
import { scriptedDialogs } from "./lib/scriptedDialogs.mjs";
import { chooseMenu } from "./lib/writerMenus.mjs";

const LIMIT = 16 * 1024 * 1024;
const HANG_GUARD_MS = 300_000;
const sha = (path) => createHash("sha256").update(readFileSync(path)).digest("hex");
const words = (n) => "and then she waits ".repeat(Math.ceil(n / 19)).slice(0, n);

let x;
let work;
before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-large-script-"));
});
after(async () => {
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

/**
 * The scene list of tens of thousands of scenes draws the rows in view (drawing them all once held the page
 * for half a minute), and a scroll to the middle draws the rows there.
 */
async function sceneListFollowsTheScroll(app) {
  const drawn = () =>
    app.driver.execute(`const rows = [...document.querySelectorAll(".writer-scene-list li")];
      return { count: rows.length, setSize: Number(rows[0]?.getAttribute("aria-setsize") ?? 0),
               positions: rows.map((row) => Number(row.getAttribute("aria-posinset"))) };`);
  const first = await waitFor(async () => ((d) => (d.setSize > 30_000 ? d : null))(await drawn()), { timeoutMs: HANG_GUARD_MS, what: "the scene list" });
  assert.ok(first.count < 200, `${first.count} rows drawn of ${first.setSize}`);
  await app.driver.execute(`const list = document.querySelector(".writer-scene-list"); list.scrollTop = list.scrollHeight / 2; return true;`);
  const middle = Math.round(first.setSize / 2);
  const after = await waitFor(async () => ((d) => (d.positions.some((p) => Math.abs(p - middle) < 100) ? d : null))(await drawn()), {
    timeoutMs: HANG_GUARD_MS,
    what: "the rows in the middle of the scene list",
  });
  assert.ok(after.count < 200, `${after.count} rows drawn after the scroll`);
}

describe("the largest script in the program", () => {
  it("a save past the size limit is refused: the file stays as it was, the text in the editor and the recovery copy", async () => {
    const path = join(work, "near the limit.fountain");
    writeLargeScript(path, 16_777_000);
    const digest = sha(path);
    const dialogs = scriptedDialogs(work, "past");
    await withApp(x.display, async (app) => {
      await openThroughMenu(app, dialogs, path, 16_777_000, HANG_GUARD_MS);
      await pasteAtEnd(app, words(500));
      await waitFor(async () => (await pageState(app)).length === 16_777_500, { timeoutMs: HANG_GUARD_MS, what: "the typed keys" });

      await chooseMenu(app, "File", "Save");
      const refused =
        "\u201cnear the limit.fountain\u201d would be too large to be a script (over 16 MB), so it wasn't saved. Cut some text, then save again.";
      const state = await waitFor(async () => ((s) => (s.notice ? s : null))(await pageState(app)), { timeoutMs: HANG_GUARD_MS, what: "the notice" });
      assert.equal(state.notice, refused);
      assert.equal(state.length, 16_777_500);
      assert.equal(sha(path), digest);

      // The recovery copy holds the text the file could not take.
      const record = await waitFor(
        () => readRecoveryCopies(join(app.dataHome, identifier)).find((r) => r.contents.length === 16_777_500) ?? null,
        { timeoutMs: HANG_GUARD_MS, what: "the recovery copy" },
      );
      assert.ok(record.contents.endsWith(words(500)));
      assert.equal(statSync(path).size, 16_777_000);
    }, { env: dialogs.env });
  });

  it("at the limit, a paste, Save, Save As and Quit answer and the web process's memory stays bounded", async () => {
    const bytes = LIMIT - 4096;
    const path = join(work, "largest.fountain");
    writeLargeScript(path, bytes);
    const dialogs = scriptedDialogs(work, "largest");
    await withApp(x.display, async (app) => {
      const web = webProcessOf(app.pid);
      const startKiB = statusKiB(web, "VmRSS");
      resetPeakMemory(web);
      await openThroughMenu(app, dialogs, path, bytes, HANG_GUARD_MS);
      await sceneListFollowsTheScroll(app);
      await pasteAtEnd(app, words(5));
      await waitFor(async () => (await pageState(app)).length === bytes + 5, { timeoutMs: HANG_GUARD_MS, what: "the typed keys" });

      await chooseMenu(app, "File", "Save");
      await waitFor(() => statSync(path).size === bytes + 5, { timeoutMs: HANG_GUARD_MS, what: "the save" });
      const copy = join(work, "largest copy.fountain");
      dialogs.answer({ expect: "save", answer: copy });
      await chooseMenu(app, "File", "Save As…");
      await waitFor(() => existsSync(copy) && statSync(copy).size === bytes + 5, { timeoutMs: HANG_GUARD_MS, what: "the Save As" });
      assert.equal(sha(copy), sha(path));

      const peakMiB = (statusKiB(web, "VmHWM") - startKiB) / 1024;
      // A guard against the growth this script once caused (4.6-5.2 GB, with no answer for minutes), not a
      // goal: the page now peaks near 1.1 GB here, which the benchmark prints.
      const guardMiB = Math.max(2560, (40 * bytes) / (1024 * 1024));
      console.log(`# web process peak ${Math.round(peakMiB)} MiB above its start for ${(bytes / 1024 / 1024).toFixed(1)} MiB of text`);
      assert.ok(peakMiB < guardMiB, `peak ${Math.round(peakMiB)} MiB above the start, guard ${guardMiB} MiB`);

      await pressQuit(x.display);
      await waitFor(() => app.status() !== null, { timeoutMs: HANG_GUARD_MS, what: "the program to end" });
      assert.equal(app.status(), 0);
    }, { env: dialogs.env });
  });
});
