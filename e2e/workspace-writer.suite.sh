#!/usr/bin/env bash
# End-to-end tests of the workspace as a writer sees it: the part picker, dialogs that fit, readable links,
# the read view after an import, the editor's columns and wrap, a workspace that stays still under a
# notice and a first heading, the spelling marks, the save dialogs' folder and Ctrl+M; the test build
# under Xvfb (1920x1080 and 1280x800), driven through WebKitWebDriver.
# Usage: e2e/workspace-writer.suite.sh RESULTS.json  (writes {"passed":N,"failed":M}).
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/workspace-writer.test.mjs e2e/workspace-calm.test.mjs
