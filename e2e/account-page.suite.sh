#!/usr/bin/env bash
# End-to-end tests of the account on the page: the test build under Xvfb, driven through WebKitWebDriver,
# against the fake web service on loopback, with a real keyring and a recording fake browser.
# Usage: e2e/account-page.suite.sh RESULTS.json
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
if [ ! -x build/test/quillframe-writer ] || [ ! -s build/test-fixtures/web-service/port ]; then
  scripts/build.sh test || { echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
fi
bash e2e/lib/node-test-suite.sh "$results" e2e/account-page.test.mjs
