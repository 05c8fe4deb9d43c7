#!/usr/bin/env bash
# End-to-end tests of the writer workspace: the test build under Xvfb, driven through WebKitWebDriver,
# with scripted open and save dialogs and a recording file manager on the program's session bus.
# Usage: e2e/workspace.suite.sh RESULTS.json  (writes {"passed":N,"failed":M}).
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/workspace.test.mjs
