// The program started with a script opened the way a writer opens one: File › Open…, the open dialog
// answered from `answers` (the scripted dialogs), then a pause while the scene list and the parse catch
// up. For the keystroke tools, which type into the whole workspace.
import { launchApp, waitFor } from "../../e2e/lib/launcher.mjs";

export async function launchWithScriptOpened({ display, program, answers, length }) {
  const app = await launchApp({ display, program, env: { QF_TEST_DIALOGS: answers } });
  try {
    await app.driver.command("POST", "/window/rect", { width: 1280, height: 860 }).catch(() => {});
    await waitFor(() => app.driver.execute(`return document.querySelector('[role="menubar"]') !== null && document.querySelector(".cm-content") !== null`), {
      timeoutMs: 20000,
      what: "the workspace",
    });
    await new Promise((r) => setTimeout(r, 1000));
    await app.driver.execute(`const bar = document.querySelector('[role="menubar"]');
      [...bar.querySelectorAll('[aria-haspopup="menu"]')].find((b) => b.textContent === "File").click();
      [...bar.querySelectorAll("[data-menu-row]")].find((r) => r.querySelector(".writer-menu__label")?.textContent === "Open…").click();`);
    await waitFor(() => app.driver.execute(`return document.querySelector(".cm-content").cmTile.root.view.state.doc.length === arguments[0]`, [length]), {
      timeoutMs: 30000,
      what: "the opened script",
    });
    await new Promise((r) => setTimeout(r, 2500));
    return app;
  } catch (error) {
    await app.close();
    throw error;
  }
}
