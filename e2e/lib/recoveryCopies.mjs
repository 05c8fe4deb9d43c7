import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

/**
 * The recovery copies in a data folder: one file per script in `recovery/`, and the single
 * `recovery.json` an earlier version kept.
 */
export function recoveryCopyFiles(dataFolder) {
  const folder = join(dataFolder, "recovery");
  const own = existsSync(folder) ? readdirSync(folder).filter((n) => n.endsWith(".json")).map((n) => join(folder, n)) : [];
  const earlier = join(dataFolder, "recovery.json");
  return existsSync(earlier) ? [...own, earlier] : own;
}

/** The copies that read as records (a copy being replaced at that moment is skipped). */
export function readRecoveryCopies(dataFolder) {
  const records = [];
  for (const file of recoveryCopyFiles(dataFolder)) {
    try {
      records.push(JSON.parse(readFileSync(file, "utf8")));
    } catch {
      // gone or not whole: not a copy now
    }
  }
  return records;
}
