#!/usr/bin/env bash
# End-to-end test of the read view and the editor in many alphabets: the test build under Xvfb, driven
# through WebKitWebDriver, drawing in the fonts of this computer. Usage: e2e/read-view-alphabets.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" --test-concurrency=1 e2e/read-view-alphabets.test.mjs
