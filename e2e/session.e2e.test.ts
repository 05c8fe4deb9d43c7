// The writer's main road end to end: the scenarios the page tests run over an in-memory native core,
// here against the real test build under Xvfb (see lib/writerDriver.mjs for how each step is done).
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import {
  autosaveScenario,
  changedOnDiskScenario,
  closeWithUnsavedChangesScenario,
  consoleWarnScenario,
  crashRecoveryScenario,
  newScriptSaveScenario,
  quitWithUnsavedChangesScenario,
  reopenLastScriptScenario,
  savedScriptCrashScenario,
  steadyTypingCrashScenario,
  type WriterDriver,
} from "../ui/session/scenarios/writerScenarios";
// @ts-expect-error -- plain JavaScript helpers shared with the node:test suites
import { runTypingScenario, webDriverTypingDriver } from "./editor-typing-scenario.mjs";
// @ts-expect-error -- plain JavaScript helpers shared with the node:test suites
import { startDisplay } from "./lib/launcher.mjs";
// @ts-expect-error -- plain JavaScript helpers shared with the node:test suites
import { createProgramDriver } from "./lib/writerDriver.mjs";

type Command = (method: string, path: string, body?: unknown) => Promise<unknown>;
type ProgramDriver = WriterDriver & { dispose(): Promise<void>; webDriver(): { command: Command } };

let x: { display: string; stop(): Promise<void> };
const drivers: ProgramDriver[] = [];

beforeAll(async () => {
  x = await startDisplay();
});
afterEach(async () => {
  for (const d of drivers.splice(0)) await d.dispose();
});
afterAll(async () => {
  await x?.stop();
});

function driver(options: { nativeMessages?: boolean } = {}): ProgramDriver {
  const d = createProgramDriver(x.display, options) as ProgramDriver;
  drivers.push(d);
  return d;
}

describe("the writer's main road in the real program", () => {
  it("a new script is titled Untitled, marked dirty, saved as Untitled.fountain byte for byte", () => newScriptSaveScenario(driver()));
  it("autosave writes about 4 s after the last key, and no copy is left once saved", () => autosaveScenario(driver()));
  it("a file changed on disk asks before it is overwritten", () => changedOnDiskScenario(driver()));
  it.each(["Recover", "Discard", "Escape"] as const)("after a crash, %s at the recovery offer", (choice) =>
    crashRecoveryScenario(driver(), choice),
  );
  it.each(["Keep editing", "Discard changes"] as const)("Quit with unsaved changes asks once; %s", (choice) =>
    quitWithUnsavedChangesScenario(driver({ nativeMessages: true }), choice),
  );
  it.each(["Keep editing", "Discard changes"] as const)("closing the window with unsaved changes; %s", (choice) =>
    closeWithUnsavedChangesScenario(driver(), choice),
  );
  it.each([1_000, 3_000])("a line typed into a saved script survives kill -9 %i ms later, recovered into that script", (ms) =>
    savedScriptCrashScenario(driver(), ms),
  );
  it("the last script is reopened without a question", () => reopenLastScriptScenario(driver()));
  it("a console warning becomes one warning in the log", () => consoleWarnScenario(driver()));
  it.each(["a new script", "a saved script"] as const)("typing steadily into %s, then kill -9, loses at most ~10 s", async (kind) => {
    const figures = await steadyTypingCrashScenario(driver(), kind);
    console.log(`steady typing into ${kind}: ${JSON.stringify(figures)}`);
  });
});

describe("the screenplay editor in the real program", () => {
  it("typing a short scene styles every line, converts with Tab and completes", async () => {
    const d = driver();
    await d.start();
    const page = d.webDriver();
    const content = (await page.command("POST", "/element", { using: "css selector", value: ".cm-content" })) as Record<string, string>;
    await page.command("POST", `/element/${Object.values(content)[0]}/click`, {});
    const failures: string[] = [];
    let checks = 0;
    await runTypingScenario(webDriverTypingDriver((method: string, path: string, body?: unknown) => page.command(method, path, body)), (name: string, ok: boolean, detail: string) => {
      checks++;
      if (!ok) failures.push(`${name}: ${detail}`);
    });
    expect(failures).toEqual([]);
    expect(checks).toBeGreaterThan(5);
  });
});
