#!/usr/bin/env bash
# Proofreading in Debian's Chromium (the editor's development page, under the program's content security
# policy) and in the real program under Xvfb, driven through WebKitWebDriver.
# Usage: e2e/proofreading.suite.sh RESULTS.json  (writes {"passed":N,"failed":M}).
set -uo pipefail
cd "$(dirname "$0")/.."
results=${1:?usage: $0 RESULTS.json}
. e2e/lib/suite-guard.sh "$results"
fail() { echo "proofreading: $1"; echo '{"passed":0,"failed":1}' > "$results"; exit 1; }
[ -x build/test/quillframe-writer ] || scripts/build.sh test || fail "building the test program failed"
npx vite build --logLevel error -c vite.dev-editor.config.ts >/dev/null || fail "building the development page failed"
bash e2e/lib/node-test-suite.sh "$results" e2e/proofreading.test.mjs
