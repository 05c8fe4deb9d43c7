#!/usr/bin/env bash
# The bench command: builds what it needs and prints the figures of every benchmark. Figures only: no
# goal is asserted here (each section names its goal).
#   scripts/bench.sh [runs]
#   - start-up (process start to the page's first script) and idle memory of all processes, beside a bare
#     WebKitGTK window loading an empty page from a custom scheme and painting the way the program chose
#     to, with the ratios (goals: start-up at most 1.2x, memory at most 1.2x), and each step of both starts
#     (main entered, toolkit ready, painting mode chosen, web context and view made, load requested, page
#     requested, answered and parsed, first script); and what telling a software OpenGL from a hardware
#     one costs the start-up: the program's choice beside asking EGL for the renderer (goal: under 5 ms);
#   - the page's start-up in WebKitGTK: the time to its first module, then the top-level cost of each
#     package and of the page's own most costly modules;
#   - command round trip (mean, p99 over 1000 calls) and a 5 MB raw body;
#   - opening and saving a 16 MiB script, and writing its recovery copy (whole, and as a line typed);
#   - the recovery copy: the last key to a copy on disk in a script of 1, 8 and 16 MiB - 4 KiB, quiet and
#     beside one busy loop per processor (goal: within about 1 s after typing pauses, and at most 5 s);
#     an earlier build beside this one: node tools/bench/recovery-copy-bench.mjs --program <earlier> --program build/test/quillframe-writer;
#   - the text model: one line's classification, full reparse and structure of 120 and 480 pages;
#   - the text pipeline on a script with every element kind: layout and page map of one parse against the
#     layout alone, parse and structure against fountain-js's parse, PDF export of 120 pages; the whole
#     reparse of awkward texts at 128 KB, 256 KB and 1 MB against a plain script, and 200 speaking names
#     against 20;
#   - the growth of each stage of the text pipeline (line reading, preparation, tokenizer, whole parse,
#     layout, wrap, pagination, PDF, Final Draft, the editor's styling) with hostile texts doubling in
#     size (one long word or line, many short lines, notes, unclosed notes and boneyards, runs of blanks,
#     deep emphasis, cues without speech, CJK without blanks): each doubling's ratio (goal: near 2x);
#   - the editor: keystroke to painted frame in a 120-page script (goal: p95 under 16 ms) and the reparse;
#   - the editor's keystroke beside a bare CodeMirror editor holding the same 120- and 480-page script, in
#     the real program under WebKitGTK and on the development page in Chromium: synchronous work and
#     keystroke to next frame, median and p95, with the ratios (goals: sync work within 1.5x at 120 pages
#     and 2x at 480 pages, next frame within 1.15x);
#   - pagination of 120 and 480 pages and PDF export of 120 pages; the wrap of one word of 100k, 200k and
#     400k characters (its time grows with the length), and the wrap pass of a 120-page script;
#   - PDF in every alphabet: fontconfig's look-up of fallback faces for seven alphabets (first and later),
#     the 120-page Latin script's export with the fallback fonts in reach (no look-up: goal, what it cost
#     before) and the first and a later export of a 120-page script with a scene in seven alphabets;
#   - proofreading in the program's web view: the first result (goal: under 2 s); a 120-page script pasted
#     in: the first marks in view (goal: under 1 s) and the full check, and a word typed into it (its
#     re-check proportional to the edit); the keystroke with proofreading on against off (goal: p95 within
#     1.1x).
#   - writing sprints: confetti frame time at its largest preset (goal: p95 under 8 ms) and the timers left
#     after the sprint panel closes (goal: none);
#   - import and export: PDF import of 120 pages beside PDF.js extraction alone (goal: at most 1.3x), Word
#     import of a 120-page .docx (goal: under 1 s), Final Draft export and import of 120 pages (goal: under
#     100 ms each), and the longest pause of the page while a 120-page PDF is read or made; in the real
#     program, the largest hostile files (entity bombs, 50 MB Final Draft files, a 47 MB Word file of
#     unclosed tags, a 60 MB Word file, 10,000 empty and 3,000 text PDF pages) beside the 120-page PDF,
#     Final Draft and Word imports: time to the notice and the web process's peak memory (goal: under
#     10 s and under 10x the file's size);
#   - verifying a 100 MB update package beside sha256sum of the same bytes (goal: at most 1.5x);
#   - draft sync: push and pull of a script at the sync size limit through the fake web service on
#     loopback, time and peak memory (goal: at most 3 copies of the script at once), and one unit over
#     (refused without a request); then the largest answer each route of the service accepts, its time
#     and peak memory against the route's body limit.
#   - the sync soak: two programs taking turns on one synced script through the fake web service for 200
#     rounds, with random pauses, service failures and kill -9 of either program in some rounds: rounds,
#     kills and conflicts, time per round, take-over, save to the draft and quiet pull, the troubles met,
#     anything lost, written over or left empty, and the saves not sent at a quit or a switch to another
#     script made right after them (goal: nothing).
#   - idle CPU with the editor focused, 20 s: the program's web process and the X server on an empty
#     script and on three pages (just opened, and after), beside a bare CodeMirror editor focused in
#     MiniBrowser painting the same way (goal: at most the bare editor's, and under 1% of a core);
#   - the workspace in the program on a 120-page script opened through File › Open…: the keystroke with the
#     whole workspace showing beside the bare editor painting the same way (goals: sync within 1.5x, next
#     frame p95 within 1.15x),
#     switching Write to Read and back, the first entry beside the later ones (goal: under 100 ms) and the
#     open to the first styled paint (goal: under 300 ms).
# Each section's heading names the machine's load average when it starts (compare ratios of one run).
# A before and after: QF_BENCH_PROGRAM=<an earlier test build> node tools/bench/proofreading-bench.mjs (or
# workspace-bench.mjs) measures that build; startup_memory.mjs takes the program as its first argument.
# The keystroke with the whole workspace alone, an earlier build typed into in every run beside this one:
# node tools/bench/workspace-bench.mjs --keystroke-only --earlier <an earlier test build>.
# Where that keystroke's frame goes (the wait for the frame callback apart from the browser's rendering),
# with CSS rules tried in the running program before they are built in:
# node tools/bench/keystroke-frame-split.mjs [--program PATH] ['<css>' ...].
# Which page callbacks run between a key and its frame, the slowest keys' in full, beside the bare editor:
# node tools/bench/keystroke-trace.mjs [--program PATH] [--keys N] [--slow N].
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
scripts/install-deps.sh --test >/dev/null
scripts/build.sh test >/dev/null
cmake --build build/test --target qf_bare_window qf_page_probe qf_bench_files qf_bench_update_verify qf_bench_fallback_fonts -j "$(nproc)" >/dev/null

section() { printf '\n== %s (load average %s)\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)"; }
section "start-up and memory"
node tools/bench/startup_memory.mjs build/test/quillframe-writer build/test/qf_bare_window "$runs"
cmake --build build/test --target qf_bench_painting_choice -j 4 >/dev/null && build/test/qf_bench_painting_choice
section "the page's start-up, module by module"
node tools/bench/page-start-profile.mjs 20
section "command channel"
node tools/bench/channel.mjs 3
section "script files"
build/test/qf_bench_files
node tools/bench/large-script-bench.mjs
node tools/bench/recovery-copy-bench.mjs
section "text model"
npx vite-node tools/bench/model.bench.ts
section "text pipeline"
npx vite-node tools/bench/pipeline.bench.ts
section "growth of each pipeline stage with hostile texts"
npx vite-node tools/bench/complexity.bench.ts
section "editor"
node tools/bench/editor-bench.mjs
section "editor keystroke beside a bare editor"
node tools/bench/editor-keystroke.mjs --no-build
section "layout and PDF"
node tools/bench/layout-bench.mjs
npx vite-node tools/bench/wrap-node.ts
section "PDF in every alphabet"
build/test/qf_bench_fallback_fonts
npx vite-node tools/bench/pdf-fallback-bench.ts
section "proofreading"
node tools/bench/proofreading-bench.mjs
section "writing sprints"
node tools/bench/sprint-bench.mjs
section "import and export"
node tools/bench/formats-bench.mjs
node tools/bench/import-hostile-bench.mjs
node tools/bench/import-lines-bench.mjs
section "update verification"
build/test/qf_bench_update_verify
section "draft sync"
cmake --build build/test --target qf_bench_sync -j 4 >/dev/null
sync_port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
node tools/fake-web-service/main.mjs build/test-fixtures/web-service "$sync_port" >/dev/null &
sync_service=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$sync_port") 2>/dev/null && break; sleep 0.1; done
MALLOC_MMAP_THRESHOLD_=131072 build/test/qf_bench_sync "https://127.0.0.1:$sync_port" "$runs" 2>/dev/null || true
kill "$sync_service" 2>/dev/null; wait "$sync_service" 2>/dev/null || true
section "sync soak"
node tools/bench/sync-soak-bench.mjs --rounds 200
section "idle CPU with the editor focused"
node tools/bench/idle-cpu-bench.mjs
section "workspace"
node tools/bench/workspace-bench.mjs
node tools/bench/workspace-shift-bench.mjs
