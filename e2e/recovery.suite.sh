#!/usr/bin/env bash
# Recovery copies in the real program under Xvfb: a line typed into an 8 MiB and a 16 MiB - 4 KiB script is
# in a copy on disk that outlives a kill -9 once written (quiet and beside busy loops) and is offered at the
# next start; two programs over one data folder keep a copy each (of one script both have open too, through
# a Save in one and a kill -9 of the other), and two started together do not both offer a copy left behind.
# Usage: e2e/recovery.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/recovery.test.mjs
