#!/usr/bin/env bash
# End-to-end tests of the account link: the test build under Xvfb, driven through WebKitWebDriver, against
# the fake web service and a real keyring. Usage: e2e/account.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
[ -x build/test/quillframe-writer ] && [ -s build/test-fixtures/web-service/port ] || scripts/build.sh test ||
  { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
bash e2e/lib/node-test-suite.sh "$results" e2e/account.test.mjs
