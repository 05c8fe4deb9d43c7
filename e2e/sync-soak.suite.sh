#!/usr/bin/env bash
# The sync soak: two test programs ("two computers", each with its own data folder and keyring) taking turns
# on one script through the fake web service, with random pauses and failures. QF_SOAK_ROUNDS (20) and
# QF_SOAK_SEED set the run. Usage: e2e/sync-soak.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] && [ -s build/test-fixtures/web-service/port ] || scripts/build.sh test ||
  { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/sync-soak.test.mjs
