// The sync soak as a benchmark: two test programs (the test build under Xvfb) taking turns on one synced
// script through the fake web service on loopback, with random pauses, service failures and kill -9 of
// either program in some rounds; prints the figures of the run (rounds, kills, conflicts and the times)
// and what it found lost or written over. Figures only; nothing is asserted.
// Usage: node tools/bench/sync-soak-bench.mjs [--rounds N] [--seed N]
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { startDisplay } from "../../e2e/lib/launcher.mjs";
import { syncComputers } from "../../e2e/lib/syncComputers.mjs";
import { report, soak } from "../../e2e/lib/syncSoak.mjs";
import { startFakeWebService } from "../fake-web-service/service.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? Number(args[args.indexOf(name) + 1]) : fallback);
const rounds = option("--rounds", 200);
const seed = option("--seed", Date.now() % 1_000_000);

const fixtures = resolve("build/test-fixtures/web-service");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const x = await startDisplay();
const service = await startFakeWebService({ dir: fixtures, port });
const work = mkdtempSync(join(tmpdir(), "qf-sync-soak-bench-"));
try {
  const rig = syncComputers({ display: x.display, service, work });
  await rig.withTwoComputers(async (two) => {
    const link = await rig.shared(two, "soak");
    const outcome = await soak({ service, work, two, link, rounds, seed, crash: (i) => two.computers.crash(i), leave: rig });
    for (const line of report(outcome)) console.log(line);
  });
} finally {
  await service.close();
  await x.stop();
  rmSync(work, { recursive: true, force: true });
}
