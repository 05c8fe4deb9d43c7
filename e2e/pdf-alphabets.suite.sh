#!/usr/bin/env bash
# End-to-end test of a PDF of a script in many alphabets: the test build under Xvfb, driven through
# WebKitWebDriver, printing in the fonts of this computer. Usage: e2e/pdf-alphabets.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" --test-concurrency=1 e2e/pdf-alphabets.test.mjs
