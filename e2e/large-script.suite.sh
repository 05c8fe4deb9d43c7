#!/usr/bin/env bash
# The largest script the program opens, in the real program under Xvfb: a save past the size limit is
# refused and leaves the file as it was; at the limit, typing, Save, Save As and Quit answer and the web
# process's memory stays under a guard. Usage: e2e/large-script.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/large-script.test.mjs
