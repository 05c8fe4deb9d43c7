#!/usr/bin/env bash
# The end-to-end harness: program sessions (own bus, kept keyring) and the check for processes left
# running. Usage: e2e/harness.suite.sh RESULTS.json  (writes {"passed":N,"failed":M}).
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
bash e2e/lib/node-test-suite.sh "$results" e2e/harness.test.mjs
