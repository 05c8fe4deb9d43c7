#!/usr/bin/env bash
# End-to-end tests of the workspace's side lists, status bar, copy scene and read-mode parts: the test
# build under Xvfb, driven through WebKitWebDriver, with a scripted save dialog, xclip and pdfinfo.
# Usage: e2e/workspace-panels.suite.sh RESULTS.json  (writes {"passed":N,"failed":M}).
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/workspace-panels.test.mjs
