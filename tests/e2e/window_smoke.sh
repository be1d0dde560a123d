#!/usr/bin/env bash
# Desktop window smoke test: the game opens a real window under Xvfb with Mesa's software GL,
# runs 120 frames and saves a screenshot, which must not be blank.
#   tests/e2e/window_smoke.sh BINARY OUT.png [game arguments]   (SG_DISPLAY=N picks the X display)
set -euo pipefail

SG_TEST="window smoke"
source "$(dirname "${BASH_SOURCE[0]}")/lib_window.sh"
sg_args "BINARY OUT.png [game arguments]" "$@"
SHOT="$OUT"
if [ ! -x "$BIN" ]; then
  echo "window smoke: FAILED: $BIN is not an executable" >&2
  exit 1
fi
mkdir -p "$(dirname "$SHOT")"
rm -f "$SHOT"  # a screenshot left by an earlier run must not pass for this one
sg_in_x "$@"
shift 2

# A private data folder so the run neither reads nor changes the developer's saves.
sg_temp DATA
if ! "$BIN" --frames 120 --data-dir "$DATA" --screenshot "$SHOT" "$@"; then
  echo "window smoke: FAILED: $BIN exited with an error" >&2
  exit 1
fi
if [ ! -f "$SHOT" ]; then
  echo "window smoke: FAILED: no screenshot at $SHOT" >&2
  exit 1
fi
if ! python3 "$SG_ROOT/tools/check_screenshot.py" "$SHOT"; then
  echo "window smoke: FAILED: the screenshot is blank" >&2
  exit 1
fi
echo "window smoke: ok, 120 frames, $SHOT"
