#!/usr/bin/env bash
# End-to-end tests of import and export: the test build under Xvfb, driven through WebKitWebDriver,
# with scripted save dialogs. Usage: e2e/formats.suite.sh RESULTS.json  (writes {"passed":N,"failed":M}).
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" --test-concurrency=1 e2e/formats.test.mjs e2e/formats-hostile.test.mjs
