#!/usr/bin/env bash
# Command channel figures: round trip (mean, p99 over 1000 calls) and a 5 MB raw body.
#   tools/bench/channel.sh [runs]      (expects build/test from scripts/build.sh test)
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -x build/test/quillframe-writer ] || scripts/build.sh test >/dev/null
node tools/bench/channel.mjs "${1:-3}"
