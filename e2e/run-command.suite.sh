#!/usr/bin/env bash
# The README's run command opens the program's window. Usage: e2e/run-command.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
bash e2e/lib/node-test-suite.sh "$results" e2e/run-command.test.mjs
