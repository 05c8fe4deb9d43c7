#!/usr/bin/env bash
# Read view in Chromium: builds the stand-alone read-view page, screenshots it in the ten themes into
# e2e/artifacts/ and checks each theme's paper and ink. Writes {"passed":N,"failed":M} to the file in $1.
set -uo pipefail
cd "$(dirname "$0")/.."
result="${1:-build/results/layout.json}"
mkdir -p "$(dirname "$result")"
. e2e/lib/suite-guard.sh "$result"
node e2e/layout-screens.mjs "$result"
