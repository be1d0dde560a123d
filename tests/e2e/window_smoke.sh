#!/usr/bin/env bash
# Desktop window smoke test: the game opens a real window under Xvfb with Mesa's software GL,
# runs 120 frames and saves a screenshot, which must not be blank.
#   tests/e2e/window_smoke.sh BINARY OUT.png
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: $0 BINARY OUT.png [game arguments]" >&2
  exit 2
fi
BIN="$1"
OUT="$2"
shift 2
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

if [ ! -x "$BIN" ]; then
  echo "window smoke: FAILED: $BIN is not an executable" >&2
  exit 1
fi
mkdir -p "$(dirname "$OUT")"
rm -f "$OUT"  # a screenshot left by an earlier run must not pass for this one

# A private data folder so the run neither reads nor changes the developer's saves.
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"' EXIT

# -a picks a free display; the screen is the phone-shaped window the game asks for.
if ! LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 540x960x24" \
    "$BIN" --frames 120 --data-dir "$DATA" --screenshot "$OUT" "$@"; then
  echo "window smoke: FAILED: $BIN exited with an error" >&2
  exit 1
fi
if [ ! -f "$OUT" ]; then
  echo "window smoke: FAILED: no screenshot at $OUT" >&2
  exit 1
fi
if ! python3 "$ROOT/tools/check_screenshot.py" "$OUT"; then
  echo "window smoke: FAILED: the screenshot is blank" >&2
  exit 1
fi
echo "window smoke: ok, 120 frames, $OUT"
