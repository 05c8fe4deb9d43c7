#!/usr/bin/env bash
# End-to-end tests of the script-file commands (open, save, save as, export, recovery, last script):
# the test build under Xvfb, driven through WebKitWebDriver, with scripted dialogs and one real GTK
# file chooser. Usage: e2e/files.suite.sh RESULTS.json  (writes {"passed":N,"failed":M}).
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
[ -x build/test/quillframe-writer ] || scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
tap=$(mktemp)
node --test --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=tap --test-reporter-destination="$tap" e2e/files.test.mjs
status=$?
passed=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$tap" | tail -1)
failed=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$tap" | tail -1)
rm -f "$tap"
passed=${passed:-0}
failed=${failed:-0}
[ "$status" -ne 0 ] && [ "$failed" -eq 0 ] && failed=1
printf '{"passed":%d,"failed":%d}\n' "$passed" "$failed" > "$results"
exit $status
