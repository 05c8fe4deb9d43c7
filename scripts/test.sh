#!/usr/bin/env bash
# Installs what is missing, builds the test program and runs every test suite:
# native (GoogleTest through CTest), page (Vitest), browser (playwright-core with Debian's Chromium)
# and end-to-end (the real program under Xvfb, driven through WebKitWebDriver).
# Each suite writes build/results/<suite>.json as {"passed":N,"failed":M}; the last line adds them up.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test || exit 1
results=build/results
rm -rf "$results"; mkdir -p "$results"
status=0

record() { # suite passed failed
  printf '{"passed":%d,"failed":%d}\n' "$2" "$3" > "$results/$1.json"
}

echo "== building the release program"
scripts/build.sh release || { echo "release build failed"; record build 0 1; status=1; }
echo "== building the test program"
scripts/build.sh test || { echo "test build failed"; record build 0 1; status=1; }

echo "== native tests"
if [ -d build/test ]; then
  (cd build/test && ctest --output-on-failure --output-junit ctest-junit.xml -j "$(nproc)")
  [ $? -eq 0 ] || status=1
  node tools/count-junit.mjs build/test/ctest-junit.xml > "$results/native.json" || { record native 0 1; status=1; }
fi

echo "== page tests"
npx vitest run --reporter=default --reporter=json --outputFile="$results/vitest-raw.json"
vitest_status=$?
[ $vitest_status -eq 0 ] || status=1
# Vitest's report counts tests only: a run that failed outside them (an unhandled error) counts as one
# failure here, so that the summary says what the exit status does.
node -e 'const r=require(process.argv[1]); const bad=!r.success||process.argv[2]!=="0"; console.log(JSON.stringify({passed:r.numPassedTests,failed:r.numFailedTests+(bad&&!r.numFailedTests?1:0)}))' \
  "$PWD/$results/vitest-raw.json" "$vitest_status" > "$results/page.json" 2>/dev/null || { record page 0 1; status=1; }

for suite in e2e/*.suite.sh; do
  [ -e "$suite" ] || continue
  name=$(basename "$suite" .suite.sh)
  echo "== $name tests"
  bash "$suite" "$PWD/$results/$name.json"
  [ $? -eq 0 ] || status=1
  [ -f "$results/$name.json" ] || { record "$name" 0 1; status=1; }
done

node tools/sum-results.mjs "$results" || status=1
exit $status
