#!/usr/bin/env bash
# Browser tests of the screenplay editor on its stand-alone development page: Debian's Chromium
# (playwright-core), then WebKitGTK, the desktop program's engine (MiniBrowser under WebKitWebDriver).
# Argument: the JSON file to write as {"passed":N,"failed":M}.
set -uo pipefail
cd "$(dirname "$0")/.."
result=${1:-build/results/editor-browser.json}
mkdir -p "$(dirname "$result")"
. e2e/lib/suite-guard.sh "$result"
if ! npx vite build --logLevel error -c vite.dev-editor.config.ts >/dev/null; then
  echo "editor-browser: building the development page failed"
  printf '{"passed":0,"failed":1}\n' > "$result"
  exit 1
fi
parts=$(mktemp -d)
status=0
node e2e/editor-browser.mjs "$parts/chromium.json" || status=1
node e2e/editor-browser-webkit.mjs "$parts/webkit.json" || status=1
node -e '
  const fs = require("fs");
  const total = { passed: 0, failed: 0 };
  for (const name of ["chromium", "webkit"]) {
    try {
      const r = JSON.parse(fs.readFileSync(`${process.argv[1]}/${name}.json`, "utf8"));
      total.passed += r.passed;
      total.failed += r.failed;
    } catch {
      total.failed += 1;
    }
  }
  fs.writeFileSync(process.argv[2], JSON.stringify(total) + "\n");
  process.exit(total.failed > 0 ? 1 : 0);
' "$parts" "$result" || status=1
rm -rf "$parts"
exit $status
