#!/usr/bin/env bash
# A full disk keeps the previous save: the game plays runs once with room (a save is written),
# then again with the OS refusing every write (ulimit -f 0). The save must be the same bytes,
# the log must say the write failed, and the next start must load it.
#   tests/crash/full_disk_test.sh HEADLESS CONTENT
set -euo pipefail
HEADLESS="$1"
CONTENT="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() { "$HEADLESS" --autoplay --no-steer --seconds 40 --seed "$1" --data-dir "$work/data" --content "$CONTENT"; }

run 2 >"$work/first.txt" 2>&1
[ -s "$work/data/game.dat" ] || { echo "full disk: no save after the first runs"; exit 1; }
cp "$work/data/game.dat" "$work/before.dat"

# Only the game runs under the limit; its output goes through a pipe, which the limit spares.
bash -c 'ulimit -f 0; exec "$0" --autoplay --no-steer --seconds 40 --seed 3 --data-dir "$1" --content "$2"' \
  "$HEADLESS" "$work/data" "$CONTENT" 2>&1 | cat >"$work/full.txt"
grep -q "SaveFile: cannot write" "$work/full.txt" || { echo "full disk: the failed save was not logged"; exit 1; }
cmp -s "$work/before.dat" "$work/data/game.dat" || { echo "full disk: the save changed"; exit 1; }
[ ! -e "$work/data/game.dat.tmp" ] || { echo "full disk: a partial file was left behind"; exit 1; }

"$HEADLESS" --frames 200 --data-dir "$work/data" --content "$CONTENT" >"$work/after.txt" 2>&1
grep -q "LoadGameData, json is null" "$work/after.txt" && { echo "full disk: the save did not load afterwards"; exit 1; }
echo "full disk: the previous save kept ($(wc -c <"$work/data/game.dat") bytes), the failure logged"
