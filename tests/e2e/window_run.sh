#!/usr/bin/env bash
# Desktop play test: the game in a real window under Xvfb, played with the mouse like a
# person would: press start, drag to steer, land, fall off, take the continue, fall again and
# go back to the title through the result. Screenshots of the title, the run and the continue
# offer are kept in OUT_DIR.
#   tests/e2e/window_run.sh BINARY OUT_DIR
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: $0 BINARY OUT_DIR" >&2
  exit 2
fi
BIN="$1"
OUT="$2"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mkdir -p "$OUT"
rm -f "$OUT"/run-*.png

if [ -z "${SG_INNER:-}" ]; then
  # Re-run inside a private X server with a phone-shaped screen.
  exec env SG_INNER=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 540x960x24" bash "$0" "$@"
fi

DATA="$(mktemp -d)"
PROBE="$DATA/probe.txt"
# A short continue video: this test is about the run, the ads have their own test.
echo '{"videoSeconds": 4, "endCardSeconds": 1}' >"$DATA/house_ads.json"
# --pilot: the auto-play aid steers whenever the mouse is up, so the run reaches the
# continue distance; every press and drag below is the player's own.
"$BIN" --data-dir "$DATA" --probe "$PROBE" --seconds 240 --pilot >"$DATA/out.log" 2>&1 &
PID=$!
cleanup() {
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  rm -rf "$DATA"
}
trap cleanup EXIT

fail() {
  echo "window run: FAILED: $*" >&2
  echo "last probe: $(cat "$PROBE" 2>/dev/null || true)" >&2
  tail -n 20 "$DATA/out.log" >&2 || true
  exit 1
}
probe() { cat "$PROBE" 2>/dev/null || true; }
field() { probe | tr ' ' '\n' | sed -n "s/^$1=//p"; }
# wait_for STATE [BUTTON] [SECONDS]: until the state is STATE and BUTTON (if given) is shown.
wait_for() {
  local state="$1" button="${2:-}" limit="${3:-30}" i
  for ((i = 0; i < limit * 10; i++)); do
    if ! kill -0 "$PID" 2>/dev/null; then fail "the game exited"; fi
    if [ "$(field state)" = "$state" ] && { [ -z "$button" ] || [ "$(field "$button")" != "-1,-1" ]; }; then
      return 0
    fi
    sleep 0.1
  done
  fail "state $state${button:+ with $button shown} did not come within ${limit}s"
}
shot() {
  xwd -root -silent >"$DATA/shot.xwd" && python3 "$ROOT/tools/xwd_to_png.py" "$DATA/shot.xwd" "$OUT/run-$1.png"
  python3 "$ROOT/tools/check_screenshot.py" "$OUT/run-$1.png" >/dev/null || fail "screenshot $1 is blank"
}
click() {
  local xy
  xy="$(field "$1")"
  [ "$xy" != "-1,-1" ] && [ -n "$xy" ] || fail "$1 is not shown"
  xdotool mousemove "${xy%,*}" "${xy#*,}" mousedown 1
  sleep 0.15
  xdotool mouseup 1
}
# wait_distance METRES [SECONDS]: until the run has come that far.
wait_distance() {
  local want="$1" limit="${2:-40}" i
  for ((i = 0; i < limit * 10; i++)); do
    [ "$(field state)" = "1" ] || fail "the run ended at $(field distance) m before $want m"
    [ "$(field distance)" -ge "$want" ] && return 0
    sleep 0.1
  done
  fail "the run did not reach $want m within ${limit}s"
}
# press_slide DX STEPS: press in the lower middle of the window and slide DX pixels sideways.
press_slide() {
  local dx="$1" steps="$2" x=270 y=640 i
  xdotool mousemove $((x - dx / 2)) "$y" mousedown 1
  for i in $(seq 1 "$steps"); do
    sleep 0.04
    xdotool mousemove $((x - dx / 2 + dx * i / steps)) "$y"
  done
}
# drag DX: a short steer, then the button goes up.
drag() {
  press_slide "$1" 12
  sleep 0.05
  xdotool mouseup 1
}
# steer_off DX [BUTTON]: to the side, holding the button until the avatar has fallen (and BUTTON shows).
steer_off() {
  press_slide "$1" 8
  wait_for 2 "${2:-ok}" 20
  xdotool mouseup 1
}

wait_for 0 start 60
sleep 1.5
shot title
click start
wait_for 1 "" 10
drag 80
sleep 0.5
drag -80
sleep 1
shot ingame
# The offer needs a fall beyond the first hundred metres.
wait_distance 120
steer_off 540
sleep 0.8
shot continue
click ok
wait_for 4 continue 30
sleep 0.8
click continue
wait_for 1 "" 10
sleep 2
steer_off -540 resulttitle
sleep 1.5
shot result
click resulttitle
wait_for 0 start 15
echo "window run: ok, screenshots in $OUT"
