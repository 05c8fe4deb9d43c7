#!/usr/bin/env bash
# Runs node:test files as one suite and writes its counts.
#   e2e/lib/node-test-suite.sh RESULTS.json FILE.test.mjs...
# Writes {"passed":N,"failed":M}; a run that fails without a failed test counts as one failure.
set -uo pipefail
results=${1:?usage: $0 RESULTS.json FILE.test.mjs...}
shift
tap=$(mktemp)
node --test --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=tap --test-reporter-destination="$tap" "$@"
status=$?
passed=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$tap" | tail -1)
failed=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$tap" | tail -1)
rm -f "$tap"
passed=${passed:-0}
failed=${failed:-0}
[ "$status" -ne 0 ] && [ "$failed" -eq 0 ] && failed=1
printf '{"passed":%d,"failed":%d}\n' "$passed" "$failed" > "$results"
exit $status
