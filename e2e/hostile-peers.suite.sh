#!/usr/bin/env bash
# A broken or hostile web service played by the fake service against the real test program: each answer
# of the table with the program's answer, its time, the program's peak memory and the process still up.
# Usage: e2e/hostile-peers.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] && [ -s build/test-fixtures/web-service/port ] || scripts/build.sh test ||
  { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/hostile-peers.test.mjs
