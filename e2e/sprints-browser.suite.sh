#!/usr/bin/env bash
# The writing-sprint panel in Chromium with a controlled clock, and its screenshots in e2e/artifacts/sprints/.
# Argument: the JSON file to write as {"passed":N,"failed":M}.
set -uo pipefail
cd "$(dirname "$0")/.."
result="${1:-build/results/sprints-browser.json}"
mkdir -p "$(dirname "$result")"
. e2e/lib/suite-guard.sh "$result"
node e2e/sprints-browser.mjs "$result"
