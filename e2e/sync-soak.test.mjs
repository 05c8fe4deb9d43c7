// Two real programs taking turns on one synced script through the fake web service, with random pauses,
// service failures and kill -9 of either program in some rounds (see lib/syncSoak.mjs): no saved text is
// lost, no copy is written over or left empty, no conflict is asked twice, no push brings back a text the
// draft already replaced, no save made just before a quit or a switch to another script is missing on the
// service, and both end with the same text. QF_SOAK_ROUNDS sets the rounds (20), QF_SOAK_SEED replays a run.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, it } from "node:test";
import { startDisplay } from "./lib/launcher.mjs";
import { syncComputers } from "./lib/syncComputers.mjs";
import { report, soak } from "./lib/syncSoak.mjs";
import { startFakeWebService } from "../tools/fake-web-service/service.mjs";

const fixtures = resolve("build/test-fixtures/web-service");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const rounds = Number(process.env.QF_SOAK_ROUNDS ?? 20);
const seed = Number(process.env.QF_SOAK_SEED ?? Date.now() % 1_000_000);

let x;
let service;
let work;
before(async () => {
  x = await startDisplay();
  service = await startFakeWebService({ dir: fixtures, port });
  work = mkdtempSync(join(tmpdir(), "qf-sync-soak-"));
});
after(async () => {
  await service?.close();
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

it(`${rounds} rounds of two computers taking turns lose no saved text and end in step (seed ${seed})`, { timeout: rounds * 60_000 + 120_000 }, async () => {
  const rig = syncComputers({ display: x.display, service, work });
  await rig.withTwoComputers(async (two) => {
    const link = await rig.shared(two, "soak");
    const outcome = await soak({ service, work, two, link, rounds, seed, crash: (i) => two.computers.crash(i), leave: rig, log: (line) => console.log(line) });
    for (const line of report(outcome)) console.log(line);
    const { textsLost, copiesWrittenOver, askedTwice, olderPushes, unsentAtLeave } = outcome.figures;
    assert.deepEqual(
      { textsLost, copiesWrittenOver, askedTwice, olderPushes, unsentAtLeave },
      { textsLost: 0, copiesWrittenOver: 0, askedTwice: 0, olderPushes: 0, unsentAtLeave: 0 },
    );
    assert.deepEqual(outcome.problems, []);
  });
});
