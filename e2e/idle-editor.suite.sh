#!/usr/bin/env bash
# End-to-end test of an idle, focused editor in the real program: the page's frames, timers, changes and
# animations counted over a quiet stretch. Usage: e2e/idle-editor.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/idle-editor.test.mjs
