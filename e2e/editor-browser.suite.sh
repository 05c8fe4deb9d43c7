#!/usr/bin/env bash
# Browser test of the screenplay editor (stand-alone development page in Debian's Chromium).
# Argument: the JSON file to write as {"passed":N,"failed":M}.
set -uo pipefail
cd "$(dirname "$0")/.."
result=${1:-build/results/editor-browser.json}
mkdir -p "$(dirname "$result")"
if ! npx vite build --logLevel warn -c vite.dev-editor.config.ts >/dev/null; then
  echo "editor-browser: building the development page failed"
  printf '{"passed":0,"failed":1}\n' > "$result"
  exit 1
fi
node e2e/editor-browser.mjs "$result"
