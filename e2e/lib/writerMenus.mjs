// The page's own menu bar, driven from the page: open a menu by its label and click down a path of
// rows (submenus expand in place), as a writer's clicks would.
import { waitFor } from "./launcher.mjs";

const CHOOSE = `
const [path] = arguments;
const bar = document.querySelector('[role="menubar"][aria-label="Writer menu"]');
if (!bar) return "no menu bar";
const button = [...bar.querySelectorAll('[aria-haspopup="menu"]')].find((b) => b.textContent === path[0]);
if (!button) return "no menu " + path[0];
if (button.getAttribute("aria-expanded") !== "true") button.click();
for (const label of path.slice(1)) {
  const popup = bar.querySelector('[role="menu"]');
  const row = popup && [...popup.querySelectorAll("[data-menu-row]")].find((r) => r.querySelector(".writer-menu__label")?.textContent === label);
  if (!row) return "no row " + label;
  if (row.getAttribute("aria-haspopup") === "menu" && row.getAttribute("aria-expanded") === "true") continue;
  row.click();
}
return "ok";`;

/** Waits until the page shows its menu bar. */
export const waitForMenus = (app) =>
  waitFor(() => app.driver.execute(`return document.querySelector('[role="menubar"][aria-label="Writer menu"]') !== null`), {
    timeoutMs: 15000,
    what: "the menu bar",
  });

/** Clicks File › Export › PDF and the like; throws when a step is missing. */
export async function chooseMenu(app, ...path) {
  const result = await app.driver.execute(CHOOSE, [path]);
  if (result !== "ok") throw new Error(`menu ${path.join(" › ")}: ${result}`);
}

/** The rows of a menu as the writer reads them (label, and the text at the right), the menu left open. */
export async function menuRows(app, ...path) {
  await chooseMenu(app, ...path);
  return app.driver.execute(`
const popup = document.querySelector('[role="menubar"] [role="menu"]');
return [...popup.querySelectorAll("[data-menu-row]")].map((r) => ({
  label: r.querySelector(".writer-menu__label")?.textContent ?? "",
  aside: r.querySelector(".writer-menu__aside")?.textContent ?? "",
  disabled: r.getAttribute("aria-disabled") === "true",
  checked: r.getAttribute("aria-checked"),
}));`);
}

export const closeMenus = (app) =>
  app.driver.execute(`document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })); return true;`);

/** The title bar as shown: the title, the stage and the autosave label with its state class. */
export const titleBar = (app) =>
  app.driver.execute(`
const bar = document.querySelector(".writer-title-bar");
const label = bar?.querySelector(".writer-autosave");
return bar ? { title: bar.querySelector("h1").textContent, stage: bar.querySelector(".writer-title-bar__stage").textContent,
  autosave: label.textContent, state: [...label.classList].find((c) => c.startsWith("writer-autosave--")).slice(17) } : null;`);

/** Turns a check row of a menu (View › Check spelling and the like) on or off; the menu ends closed. */
export async function setMenuCheck(app, on, ...path) {
  const rows = await menuRows(app, ...path.slice(0, -1));
  const row = rows.find((r) => r.label === path.at(-1));
  if (!row) throw new Error(`menu ${path.join(" › ")}: no such row`);
  if ((row.checked === "true") !== on) await chooseMenu(app, ...path);
  await closeMenus(app);
}

/** A page expression: opens a menu and gives its row with this label (for timing a click from the page). */
export const menuRowExpression = (menu, label) => `(() => {
  const bar = document.querySelector('[role="menubar"]');
  const button = [...bar.querySelectorAll('[aria-haspopup="menu"]')].find((b) => b.textContent === ${JSON.stringify(menu)});
  if (button.getAttribute("aria-expanded") !== "true") button.click();
  return [...bar.querySelectorAll("[data-menu-row]")].find((r) => r.querySelector(".writer-menu__label")?.textContent === ${JSON.stringify(label)});
})()`;
