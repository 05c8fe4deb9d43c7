#!/usr/bin/env bash
# End-to-end tests of draft sync on the page: two test programs ("two computers", each with its own data
# folder and keyring) against one fake web service on loopback. Usage: e2e/sync-page.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] && [ -s build/test-fixtures/web-service/port ] || scripts/build.sh test ||
  { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/sync-page.test.mjs
