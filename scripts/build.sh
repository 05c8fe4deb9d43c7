#!/usr/bin/env bash
# Builds the page, then the native program with the page embedded.
#   scripts/build.sh release   -> build/release  (what writers run)
#   scripts/build.sh test      -> build/test     (test hooks on: automation, scripted dialogs, test services)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DQF_TEST_HOOKS=OFF) ;;
  test)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_TEST_HOOKS=ON -DQF_BUILD_TESTS=ON) ;;
  *) echo "usage: $0 release|test" >&2; exit 2 ;;
esac
# The maker's web site is one build-time setting for both halves: QF_SITE_BASE_URL when set, else the
# default in config/build_defaults.json. The page build reads it from the environment (vite.config.ts).
site=${QF_SITE_BASE_URL:-$(node -p 'require("./config/build_defaults.json").siteBaseUrl')}
QF_SITE_BASE_URL="$site" npm run --silent build >/dev/null
cmake -S . -B "build/$kind" "${flags[@]}" -DQF_SITE_BASE_URL="$site" >/dev/null
cmake --build "build/$kind" -j "$(nproc)"
