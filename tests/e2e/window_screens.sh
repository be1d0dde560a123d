#!/usr/bin/env bash
# Every screen in a real window, played with the mouse: intro, title, options (language
# button and music switch), title, the booster bought, a run with the hint, pause and resume,
# the continue offer and button, the result, the title, the shop, the title; then the game
# starts again and must come up in the chosen language. A screenshot of each screen
# lands in OUT_DIR as <lang>-<size>-<screen>.png.
#   tests/e2e/window_screens.sh BINARY OUT_DIR [LANG] [WIDTHxHEIGHT]
# SG_DISPLAY=:N uses (and starts) that X display instead of a private one from xvfb-run.
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: $0 BINARY OUT_DIR [LANG] [WIDTHxHEIGHT]" >&2
  exit 2
fi
BIN="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
OUT="$2"
LANG_TAG="${3:-en}"
SIZE="${4:-390x844}"
W="${SIZE%x*}"
H="${SIZE#*x}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mkdir -p "$OUT"
PREFIX="$OUT/$LANG_TAG-$SIZE"

if [ -z "${SG_INNER:-}" ]; then
  if [ -n "${SG_DISPLAY:-}" ]; then
    Xvfb "$SG_DISPLAY" -screen 0 "${W}x${H}x24" -nolisten tcp >/dev/null 2>&1 &
    XPID=$!
    sleep 1
    set +e
    env SG_INNER=1 DISPLAY="$SG_DISPLAY" LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy bash "$0" "$@"
    rc=$?
    kill "$XPID" 2>/dev/null
    wait "$XPID" 2>/dev/null
    exit $rc
  fi
  exec env SG_INNER=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 ${W}x${H}x24" bash "$0" "$@"
fi

DATA="$(mktemp -d)"
PROBE="$DATA/probe.txt"
# An unlock stage that offers the booster, and gems to pay for it.
python3 "$ROOT/tools/make_save.py" "$DATA" currentAvatarUnlockTID=3 gemCount=1500 bestScore=2480 >/dev/null
"$BIN" --data-dir "$DATA" --probe "$PROBE" --seconds 300 --pilot --lang "$LANG_TAG" --size "$SIZE" \
  >"$DATA/out.log" 2>&1 &
PID=$!
cleanup() {
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  rm -rf "$DATA"
}
trap cleanup EXIT

fail() {
  echo "window screens ($LANG_TAG $SIZE): FAILED: $*" >&2
  echo "last probe: $(cat "$PROBE" 2>/dev/null || true)" >&2
  tail -n 20 "$DATA/out.log" >&2 || true
  exit 1
}
probe() { cat "$PROBE" 2>/dev/null || true; }
field() { probe | tr ' ' '\n' | sed -n "s/^$1=//p"; }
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
  xwd -root -silent >"$DATA/shot.xwd" && python3 "$ROOT/tools/xwd_to_png.py" "$DATA/shot.xwd" "$PREFIX-$1.png"
  python3 "$ROOT/tools/check_screenshot.py" "$PREFIX-$1.png" >/dev/null || fail "screenshot $1 is blank"
}
click() {
  local xy i
  # A button may come back a moment later (the pause button after a show animation).
  for ((i = 0; i < 30; i++)); do
    xy="$(field "$1")"
    [ "$xy" != "-1,-1" ] && [ -n "$xy" ] && break
    sleep 0.1
  done
  [ "$xy" != "-1,-1" ] && [ -n "$xy" ] || fail "$1 is not shown"
  xdotool mousemove "${xy%,*}" "${xy#*,}" mousedown 1
  sleep 0.25
  xdotool mouseup 1
}
# press NAME: click it, and again if it is still there a moment later (a loaded machine's long
# frame can swallow a short click).
press() {
  local i
  click "$1"
  for ((i = 0; i < 20; i++)); do
    [ "$(field "$1")" = "-1,-1" ] && return 0
    sleep 0.1
  done
  click "$1"
}
press_slide() {
  local dx="$1" steps="$2" x=$((W / 2)) y=$((H * 2 / 3)) i
  xdotool mousemove $((x - dx / 2)) "$y" mousedown 1
  for i in $(seq 1 "$steps"); do
    sleep 0.04
    xdotool mousemove $((x - dx / 2 + dx * i / steps)) "$y"
  done
}
drag() {
  press_slide "$1" 12
  sleep 0.05
  xdotool mouseup 1
}
# steer_off DX BUTTON: to the side, holding the button until the avatar has fallen and BUTTON shows.
steer_off() {
  press_slide "$1" 8
  wait_for 2 "$2" 45
  xdotool mouseup 1
}
wait_distance() {
  local want="$1" limit="${2:-40}" i
  for ((i = 0; i < limit * 10; i++)); do
    [ "$(field state)" = "1" ] || fail "the run ended at $(field distance) m before $want m"
    [ "$(field distance)" -ge "$want" ] && return 0
    sleep 0.1
  done
  fail "the run did not reach $want m within ${limit}s"
}

# The ELanguage number of the language asked for, to press its own button.
case "$LANG_TAG" in
  ko*) LANG_N=0 ;; ja*) LANG_N=1 ;; fr*) LANG_N=3 ;; it*) LANG_N=4 ;; de*) LANG_N=5 ;; es*) LANG_N=6 ;;
  id*) LANG_N=9 ;; pt*) LANG_N=10 ;; ru*) LANG_N=11 ;; th*) LANG_N=12 ;; tr*) LANG_N=13 ;; ar*) LANG_N=14 ;;
  vi*) LANG_N=15 ;; *) LANG_N=2 ;;
esac

# The start-up bar, once the first frames are out (kept only when something is drawn yet).
for ((i = 0; i < 100; i++)); do [ -s "$PROBE" ] && break; sleep 0.05; done
xwd -root -silent >"$DATA/shot.xwd" && python3 "$ROOT/tools/xwd_to_png.py" "$DATA/shot.xwd" "$PREFIX-intro.png"
python3 "$ROOT/tools/check_screenshot.py" "$PREFIX-intro.png" >/dev/null 2>&1 || rm -f "$PREFIX-intro.png"
wait_for 0 start 60
sleep 1.5
shot title
click option
wait_for 6 music 10
sleep 0.8
shot options
click "lang$LANG_N"
click music
sleep 0.5
shot options-changed
press optionclose
wait_for 0 boosterbuy 10
sleep 1
click boosterbuy
wait_for 0 boosteron 10
sleep 0.6
shot title-booster
click start
wait_for 1 "" 10
sleep 0.4
shot run-hint
wait_distance 40
wait_for 1 pause 10
shot run
click pause
wait_for 1 pausecontinue 10
sleep 0.6
shot pause
press pausecontinue
# The offer needs a fall beyond the first hundred metres.
wait_distance 120
steer_off "$W" ok
sleep 0.8
shot continue-offer
click ok
wait_for 4 continue 45  # the house video plays first
sleep 0.8
shot continue
click continue
wait_for 1 "" 10
sleep 2
steer_off "-$W" resulttitle
sleep 1.5
shot result
press resulttitle
# The first booster bought is a store-review milestone: its question comes, declined.
for ((i = 0; i < 100; i++)); do
  [ "$(field state)" = "0" ] && break
  if [ "$(field cancel)" != "-1,-1" ] && [ -n "$(field cancel)" ]; then
    sleep 0.8
    shot review
    click cancel
    break
  fi
  sleep 0.1
done
wait_for 0 start 15
sleep 1.2
shot title-after
click shop
wait_for 5 close 15
sleep 1.5
shot shop
click close
wait_for 0 start 15
# The language chosen in the options is the one of the next start, whatever the device says.
kill "$PID"
wait "$PID" 2>/dev/null || true
rm -f "$PROBE"
"$BIN" --data-dir "$DATA" --probe "$PROBE" --seconds 60 --size "$SIZE" >"$DATA/out2.log" 2>&1 &
PID=$!
wait_for 0 start 60
[ "$(field language)" = "$LANG_N" ] || fail "restarted in language $(field language), not $LANG_N"
echo "window screens ($LANG_TAG $SIZE): ok, screenshots in $OUT"
