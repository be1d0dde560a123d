#!/usr/bin/env bash
# Every benchmark of bench/ once, one after the other, with the machine's state: the figures
# for a before/after note come from one run of this on one machine.
#   bench/run_all.sh [BUILD_DIR]     (default build/desktop-release; build/web-bench and
#                                     build/web-site are used when they exist)
# SKIP="web_load service" leaves parts out; the page and the service use SG_PORT/E2E_PORT and
# SKYGLIDE_SERVICE_PORT/SKYGLIDE_PG_PORT as their own scripts do.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build/desktop-release}"
SKIP="${SKIP:-}"
skip() { [[ " $SKIP " == *" $1 "* ]]; }
section() { printf '\n## %s\n' "$1"; }

echo "# bench/run_all.sh $(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$ROOT" rev-parse --short HEAD)"
echo "nproc $(nproc), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

section "Google Benchmark programs (real time / CPU time, counters)"
for b in frame_bench physics_bench text_bench render_bench audio_bench data_bench world_bench shop_bench; do
  [ -x "$BUILD/$b" ] || { echo "$b: not built"; continue; }
  "$BUILD/$b" --benchmark_format=console --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    2>/dev/null | grep -E '_median ' | sed "s/^/$b  /"
done

section "run_bench 20 (seed 7): the auto-play run, native"
"$BUILD/run_bench" 20 | grep -v '^run '
section "run_frames (3 x run_bench 20, each frame's least CPU time), native"
python3 "$ROOT/bench/run_frames.py" "$BUILD/run_bench" 20 3

if [ -f "$ROOT/build/web-bench/run_bench.js" ]; then
  section "run_bench 20 in WebAssembly (node)"
  (cd "$ROOT/build/web-bench" && node --no-experimental-fetch run_bench.js 20 | grep -v '^run ')
  section "run_frames in WebAssembly (3 runs, each frame's least time)"
  python3 "$ROOT/bench/run_frames.py" "$ROOT/build/web-bench/run_bench.js" 20 3
fi

if ! skip startup; then
  section "startup.py"
  python3 "$ROOT/bench/startup.py" "$BUILD" 5
fi
if ! skip service; then
  section "service_load.sh 50 10"
  bash "$ROOT/bench/service_load.sh" 50 10 "$BUILD" 2>&1 | tail -n 12
fi
if ! skip web_load && [ -d "$ROOT/build/web-site" ]; then
  section "web_load.mjs 3"
  (cd "$ROOT" && SITE="$ROOT/build/web-site" node bench/web_load.mjs 3 2>&1 | tail -n 14)
fi
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
