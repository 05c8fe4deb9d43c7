// Adds up the per-suite results in a folder and prints the one closing line "N passed, N failed".
// Exits non-zero when any test failed or no test ran at all.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
for (const name of readdirSync(dir).sort()) {
  if (!name.endsWith(".json") || name.endsWith("-raw.json")) continue;
  const r = JSON.parse(readFileSync(join(dir, name), "utf8"));
  console.log(`${name.replace(/\.json$/, "")}: ${r.passed} passed, ${r.failed} failed`);
  passed += r.passed;
  failed += r.failed;
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
