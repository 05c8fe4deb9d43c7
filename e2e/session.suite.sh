#!/usr/bin/env bash
# The writer's main road end to end, and the editor's typing scenario, in the real test build under
# Xvfb. Usage: e2e/session.suite.sh RESULTS.json  (writes {"passed":N,"failed":M}).
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
raw=$(mktemp)
npx vitest run -c e2e/vitest.session.config.ts --reporter=default --reporter=json --outputFile="$raw"
status=$?
node -e '
  const fs = require("fs");
  let r = {};
  try { r = JSON.parse(fs.readFileSync(process.argv[1], "utf8")); } catch {}
  const passed = r.numPassedTests ?? 0;
  let failed = r.numFailedTests ?? 0;
  if (Number(process.argv[3]) !== 0 && failed === 0) failed = 1;
  fs.writeFileSync(process.argv[2], JSON.stringify({ passed, failed }) + "\n");
' "$raw" "$results" "$status"
rm -f "$raw"
exit $status
