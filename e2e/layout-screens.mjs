// Screenshots of the read view in each of the ten themes (kept under e2e/artifacts/, not committed), with
// checks that each theme's paper and ink reach the sheet and that the screenplay font is in use.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { buildReadViewPage, launchChromium, repo, serveReadViewPage } from "./layout-browser.mjs";

const THEMES = {
  dark: ["rgb(28, 25, 23)", "rgb(226, 232, 240)"],
  light: ["rgb(255, 255, 255)", "rgb(15, 23, 42)"],
  aurora: ["rgb(17, 24, 39)", "rgb(236, 253, 243)"],
  dracula: ["rgb(40, 42, 54)", "rgb(248, 248, 242)"],
  solarized: ["rgb(255, 255, 255)", "rgb(7, 54, 66)"],
  paper: ["rgb(255, 255, 255)", "rgb(31, 41, 55)"],
  midnight: ["rgb(11, 16, 32)", "rgb(226, 232, 240)"],
  ocean: ["rgb(10, 34, 51)", "rgb(224, 242, 254)"],
  sunset: ["rgb(253, 230, 138)", "rgb(15, 23, 42)"],
  slate: ["rgb(17, 24, 39)", "rgb(226, 232, 240)"],
};

const resultFile = process.argv[2];
const artifacts = join(repo, "e2e", "artifacts");
mkdirSync(artifacts, { recursive: true });
let passed = 0;
let failed = 0;
const check = (name, ok, detail = "") => {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? `: ${detail}` : ""}`);
};

buildReadViewPage();
const server = await serveReadViewPage();
const browser = await launchChromium();
try {
  const page = await browser.context.newPage();
  for (const [theme, [paper, ink]] of Object.entries(THEMES)) {
    await page.goto(`${server.url}/read-view.html?theme=${theme}&minutes=4&parts=MARY,@directions`);
    await page.waitForSelector(".writer-read__sheet .writer-read__run");
    await page.evaluate(() => document.fonts.ready);
    const seen = await page.evaluate(() => {
      const sheets = document.querySelectorAll(".writer-read__sheet");
      const body = sheets[1].querySelector('.writer-read__run[data-kind="body"]:not([data-highlighted])');
      const style = getComputedStyle(sheets[1]);
      return {
        sheets: sheets.length,
        paper: style.backgroundColor,
        ink: getComputedStyle(body).color,
        font: document.fonts.check('12px "Courier Prime"'),
        highlighted: document.querySelectorAll(".writer-read__run[data-highlighted]").length,
      };
    });
    check(`${theme}: paper`, seen.paper === paper, seen.paper);
    check(`${theme}: ink`, seen.ink === ink, seen.ink);
    check(`${theme}: title page and body pages`, seen.sheets >= 3, String(seen.sheets));
    check(`${theme}: Courier Prime loaded and parts highlighted`, seen.font && seen.highlighted > 0);
    const file = join(artifacts, `read-view-${theme}.png`);
    await page.locator(".writer-read__sheet").nth(1).screenshot({ path: file });
    console.log(`     ${file}`);
  }
} catch (error) {
  check("read view in the browser", false, String(error));
} finally {
  await browser.close();
  await server.close();
}
if (resultFile) writeFileSync(resultFile, JSON.stringify({ passed, failed }) + "\n");
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
