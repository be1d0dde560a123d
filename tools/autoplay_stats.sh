#!/usr/bin/env bash
# Plays the first run of each seed twice on headless, once with the auto-play pilot and once
# with nobody steering, and prints each run's figures and the median distances.
#   tools/autoplay_stats.sh [BINARY] [SEEDS] [SECONDS]   (defaults: the release build, 20, 900)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${1:-$ROOT/build/desktop-release/skyglide-headless}"
SEEDS="${2:-20}"
SECONDS_PER_RUN="${3:-900}"
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for mode in pilot none; do
  flags=(--autoplay)
  [ "$mode" = none ] && flags+=(--no-steer)
  : >"$DATA/$mode"
  for seed in $(seq 1 "$SEEDS"); do
    rm -rf "$DATA/run"
    line="$("$BIN" "${flags[@]}" --seconds "$SECONDS_PER_RUN" --seed "$seed" --data-dir "$DATA/run" 2>/dev/null |
      grep -m1 '^run 1' || true)"
    [ -n "$line" ] || { echo "seed $seed ($mode): no run" >&2; exit 1; }
    line="${line#run 1}"
    echo "seed $seed $mode:${line#:}"
    echo "$line" | sed -n 's/.*distance=\([0-9]*\).*/\1/p' >>"$DATA/$mode"
  done
done
echo "median distance of the first run over $SEEDS seeds: pilot $(median <"$DATA/pilot"), nobody steering $(median <"$DATA/none")"
