#!/usr/bin/env bash
# End-to-end tests of updates: the test build (a copy per test) under Xvfb, driven through
# WebKitWebDriver, against the fake update server. Usage: e2e/updates.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/updates.test.mjs
