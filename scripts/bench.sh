#!/usr/bin/env bash
# The bench command: builds the test program and the bare WebKitGTK window, then prints the time
# from process start to the page's first script and the idle resident memory of all processes,
# each beside the bare window's, with the ratio (goal: at most 1.5x for both); then the open and
# save of a 16 MiB script.
#   scripts/bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
scripts/build.sh test >/dev/null
cmake --build build/test --target qf_bare_window -j3 >/dev/null
node tools/bench/startup_memory.mjs build/test/quillframe-writer build/test/qf_bare_window "$runs"
cmake --build build/test --target qf_bench_files -j3 >/dev/null
build/test/qf_bench_files
