// The writing-sprint panel in Chromium with a controlled clock (Playwright's clock): the end of a sprint,
// the fuse's confetti, reduced motion, and screenshots of every appearance in a light and a dark theme
// (written to e2e/artifacts/sprints/, not committed). Writes {"passed":N,"failed":M} to the file in $1.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launchChromium } from "./lib/browser.mjs";
import { buildSprintPage, repo, serveSprintPage } from "./sprints-page.mjs";

const resultFile = process.argv[2];
const artifacts = join(repo, "e2e", "artifacts", "sprints");
mkdirSync(artifacts, { recursive: true });
let passed = 0;
let failed = 0;
const check = (name, ok, detail = "") => {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? `: ${detail}` : ""}`);
};

const START = new Date("2026-03-02T09:00:00Z").getTime();

/** A fresh page on the panel with the clock paused, in the given theme and appearance. */
async function openPanel(context, server, { theme = "dark", style = "classic", reducedMotion = "no-preference" } = {}) {
  const page = await context.newPage();
  await page.emulateMedia({ reducedMotion });
  await page.clock.install({ time: START });
  await page.goto(`${server.url}/sprints.html?theme=${theme}&style=${style}`);
  await page.clock.pauseAt(START + 5_000);
  await page.waitForSelector(`[data-testid="sprint-timer"][data-timer-style="${style}"]`);
  return page;
}

const panel = (page) => page.locator('[data-testid="sprint-timer"]');
const phase = (page) => panel(page).getAttribute("data-phase");

async function sprintOf(page, minutes) {
  const field = page.getByLabel("Sprint duration in minutes");
  await field.fill(String(minutes));
  await field.blur();
  await page.getByTitle("Start sprint").click();
}

async function test(name, body) {
  try {
    await body();
  } catch (error) {
    check(name, false, String(error?.stack ?? error));
  }
}

buildSprintPage();
const server = await serveSprintPage();
const browser = await launchChromium({ viewport: { width: 960, height: 540 } });
const { context } = browser;
try {
  await test("a one-minute sprint", async () => {
    const page = await openPanel(context, server);
    await sprintOf(page, 1);
    await page.clock.runFor(59_000);
    check("one minute: still running a second before the end", (await phase(page)) === "running" && (await page.getByTestId("sprint-time").textContent()) === "00:01");
    await page.clock.runFor(1_000);
    const text = await panel(page).textContent();
    const live = await page.getByRole("status").textContent();
    check('one minute: ends with "Done!" and the live region "Sprint complete"', text.includes("Done!") && live === "Sprint complete", `${text} / ${live}`);
    await page.clock.runFor(3_900);
    check("one minute: still celebrating at 3.9 s", (await phase(page)) === "done");
    await page.clock.runFor(100);
    const idle = (await phase(page)) === "idle" && (await page.getByRole("status").textContent()) === "" && (await page.getByLabel("Sprint duration in minutes").inputValue()) === "1";
    check("one minute: back to idle 4 s after the end", idle);
    await page.close();
  });

  await test("the fuse", async () => {
    const page = await openPanel(context, server, { style: "fuse" });
    await sprintOf(page, 1);
    await page.clock.runFor(60_000);
    const bomb = page.getByTestId("sprint-fuse-bomb");
    check('fuse: "Boom!" and the exploded bomb', (await panel(page).textContent()).includes("Boom!") && (await bomb.getAttribute("data-state")) === "exploded");
    await page.clock.runFor(100);
    const canvas = await page.evaluate(() => {
      const c = document.querySelector('[data-testid="sprint-confetti"] canvas');
      if (!c) return null;
      const pixels = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      let painted = 0;
      for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) painted++;
      return { width: c.width, height: c.height, painted, pointer: getComputedStyle(c.parentElement).pointerEvents };
    });
    check("fuse: confetti is drawn over the window and takes no pointer input", canvas && canvas.width === 960 && canvas.painted > 500 && canvas.pointer === "none", JSON.stringify(canvas));
    await page.clock.runFor(2_050);
    check("fuse: the confetti is still there just before 2.2 s", (await page.getByTestId("sprint-confetti").count()) === 1);
    await page.clock.runFor(100);
    check("fuse: the confetti is gone after 2.2 s", (await page.getByTestId("sprint-confetti").count()) === 0);
    await page.close();
  });

  await test("reduced motion", async () => {
    for (const style of ["fuse", "popcorn"]) {
      const page = await openPanel(context, server, { style, reducedMotion: "reduce" });
      await page.evaluate(() => {
        window.__canvasSeen = 0;
        new MutationObserver(() => (window.__canvasSeen += document.querySelectorAll("canvas").length)).observe(document.body, { childList: true, subtree: true });
      });
      await sprintOf(page, 1);
      await page.clock.runFor(60_000);
      const label = style === "fuse" ? "Boom!" : "Pop!";
      const text = await panel(page).textContent();
      await page.clock.runFor(2_500);
      const seen = await page.evaluate(() => window.__canvasSeen + document.querySelectorAll("canvas").length);
      const moving = await page.evaluate(() => [...document.querySelectorAll('[data-testid="sprint-timer"] *')].filter((e) => getComputedStyle(e).animationName !== "none").length);
      check(`reduced motion, ${style}: "${label}" with no canvas at all and nothing animated`, text.includes(label) && seen === 0 && moving === 0, `${text} canvases ${seen} animated ${moving}`);
      await page.close();
    }
  });

  // Screenshots: each appearance idle, hot, critical, paused and done, and the celebrations.
  for (const theme of ["light", "dark"]) {
    for (const style of ["classic", "fuse", "popcorn", "talent"]) {
      await test(`screenshots ${style} ${theme}`, async () => {
        const page = await openPanel(context, server, { theme, style });
        const toolbar = page.getByTestId("dev-toolbar");
        const shot = async (state) => {
          // The figures walk to their place in 1 s; everything else shows within a frame or two.
          await page.waitForTimeout(style === "talent" ? 1_100 : 150);
          await toolbar.screenshot({ path: join(artifacts, `${style}-${state}-${theme}.png`) });
        };
        await shot("idle");
        await sprintOf(page, 2);
        await page.clock.runFor(65_000);
        const hot = (await page.getByTestId("sprint-time").textContent()) === "00:55";
        await shot("hot");
        await page.clock.runFor(47_000);
        const critical = (await panel(page).getAttribute("class")).includes(style === "classic" ? "is-running" : "is-critical");
        await shot("critical");
        await page.getByTitle("Pause sprint").click();
        await shot("paused");
        await page.getByTitle("Start sprint").click();
        await page.clock.runFor(8_000);
        const done = (await phase(page)) === "done";
        await shot("done");
        check(`screenshots of ${style} in ${theme}: idle, hot, critical, paused, done`, hot && critical && done);
        await page.close();
      });
    }
    await test(`celebration screenshots ${theme}`, async () => {
      const page = await openPanel(context, server, { theme, style: "talent" });
      const scenes = [];
      for (let run = 0; run < 2; run++) {
        await sprintOf(page, 1);
        await page.clock.runFor(60_000);
        // The card sets its stage timers when React commits it, which a busy machine may do only after a
        // long run of the clock has passed: the clock goes on in short steps until the card plays its
        // scene (3.8 s in), bounded far above that.
        const card = page.locator(".sprint-scene-card");
        const stage = () => page.evaluate(() => document.querySelector(".sprint-scene-card")?.getAttribute("data-stage") ?? null);
        for (let ran = 0; ran < 60_000 && (await stage()) !== "scene"; ran += 200) await page.clock.runFor(200);
        const scene = await card.getAttribute("data-scene");
        scenes.push(`${scene}:${await card.getAttribute("data-stage")}`);
        await page.waitForTimeout(2_600);
        await page.screenshot({ path: join(artifacts, `scene-${scene}-${theme}.png`) });
        await page.clock.runFor(6_000);
      }
      check(`the two film scenes in a row differ, in ${theme}`, scenes.length === 2 && scenes[0] !== scenes[1] && scenes.every((s) => s.endsWith(":scene")), scenes.join(" "));
      for (const preset of ["standard", "popcorn"]) {
        await page.evaluate((p) => window.__qfSprints.confetti(p, () => {}), preset);
        await page.clock.runFor(400);
        await page.screenshot({ path: join(artifacts, `confetti-${preset}-${theme}.png`) });
        await page.clock.runFor(2_000);
      }
      await page.close();
    });
  }
  console.log(`     screenshots in ${artifacts}`);
} catch (error) {
  check("the sprint page in the browser", false, String(error?.stack ?? error));
} finally {
  await browser.close();
  await server.close();
}
if (resultFile) writeFileSync(resultFile, JSON.stringify({ passed, failed }) + "\n");
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
