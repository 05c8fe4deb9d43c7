// Layout shift in the real program (the test build under Xvfb, WebKitGTK, through WebKitWebDriver): how
// far the editor's text, the menus and the toolbar move while the writer types the first scene heading
// of a script, and when a notice ("Exported …") appears and goes, at 1920x1080 and 1280x800. Measured
// with element rectangles before and after each change. Goal: 0 px. Figures only; nothing is asserted.
// Usage: node tools/bench/workspace-shift-bench.mjs
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp, startDisplay, waitFor } from "../../e2e/lib/launcher.mjs";
import { scriptedDialogs } from "../../e2e/lib/scriptedDialogs.mjs";
import { waitForMenus } from "../../e2e/lib/writerMenus.mjs";
import { headingShift, noticeShift, setEditorText } from "../../e2e/workspace-shift.mjs";

const work = mkdtempSync(join(tmpdir(), "qf-shift-bench-"));
const px = (moved) => `${moved.shift.toFixed(1)} px over ${moved.compared} items${moved.moved.length ? ` (${moved.moved.slice(0, 3).join("; ")})` : ""}`;

console.log(`workspace layout shift (load ${loadavg()[0].toFixed(1)}), goal 0 px`);
try {
  for (const size of ["1920x1080", "1280x800"]) {
    const x = await startDisplay({ size });
    const dialogs = scriptedDialogs(work, `shift-${size}`);
    const app = await launchApp({ display: x.display, env: dialogs.env });
    try {
      await waitFor(() => app.driver.execute("return window.__qfFirstScriptAt ?? null"), { timeoutMs: 15_000, what: "the page" });
      await waitForMenus(app);
      const heading = await headingShift(app, x.display);
      await setEditorText(app, "INT. HALL - NIGHT\n\nShe waits by the door.\n\nHe does not come.\n", 0);
      const notice = await noticeShift(app, dialogs, join(work, `Hall ${size}.fountain`));
      console.log(`  ${size}  first heading typed: ${px(heading)}`);
      console.log(`  ${size}  notice appears:      ${px(notice.appear)}`);
      console.log(`  ${size}  notice goes:         ${px(notice.go)}`);
    } finally {
      await app.close();
      await x.stop();
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
