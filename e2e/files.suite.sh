#!/usr/bin/env bash
# End-to-end tests of the script-file commands (open, save, save as, export, recovery, last script):
# the test build under Xvfb, driven through WebKitWebDriver, with scripted dialogs and one real GTK
# file chooser. Usage: e2e/files.suite.sh RESULTS.json  (writes {"passed":N,"failed":M}).
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/files.test.mjs
