#!/usr/bin/env bash
# The house ads played as a person in the desktop window under Xvfb, with every ad kind on
# (--ads-on, the developer panel's switch): the banner on the title; a run, a fall, the
# continue video watched to the end; back on the title the video offer closed early (no gems)
# and then watched (gems); a second run whose offer is refused, and the interstitial on the
# way back to the title. Screenshots in OUT_DIR (ads-*.png).
#   tests/e2e/window_ads.sh BINARY OUT_DIR
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: $0 BINARY OUT_DIR" >&2
  exit 2
fi
BIN="$1"
OUT="$2"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mkdir -p "$OUT"
rm -f "$OUT"/ads-*.png

if [ -z "${SG_INNER:-}" ]; then
  exec env SG_INNER=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    xvfb-run ${XVFB_DISPLAY:+-n "$XVFB_DISPLAY"} -a -s "-screen 0 540x960x24" bash "$0" "$@"
fi

DATA="$(mktemp -d)"
PROBE="$DATA/probe.txt"
# Two plays done: the run below is the third, after which the title offers its video.
python3 "$ROOT/tools/make_save.py" "$DATA" playCount=2 gemCount=100 >/dev/null
# Shorter videos than the network's default keep the test quick (docs/house-ads.md).
echo '{"videoSeconds": 6, "endCardSeconds": 2, "closeDelaySeconds": 3}' >"$DATA/house_ads.json"
"$BIN" --data-dir "$DATA" --probe "$PROBE" --seconds 300 --pilot --ads-on --lang "${SG_LANG:-en}" >"$DATA/out.log" 2>&1 &
PID=$!
cleanup() {
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  rm -rf "$DATA"
}
trap cleanup EXIT

fail() {
  echo "window ads: FAILED: $*" >&2
  echo "last probe: $(cat "$PROBE" 2>/dev/null || true)" >&2
  tail -n 30 "$DATA/out.log" >&2 || true
  exit 1
}
probe() { cat "$PROBE" 2>/dev/null || true; }
field() { probe | tr ' ' '\n' | sed -n "s/^$1=//p"; }
shown() { local xy; xy="$(field "$1")"; [ -n "$xy" ] && [ "$xy" != "-1,-1" ]; }
wait_for() {
  local state="$1" button="${2:-}" limit="${3:-30}" i
  for ((i = 0; i < limit * 10; i++)); do
    kill -0 "$PID" 2>/dev/null || fail "the game exited"
    if [ "$(field state)" = "$state" ] && { [ -z "$button" ] || shown "$button"; }; then return 0; fi
    sleep 0.1
  done
  fail "state $state${button:+ with $button shown} did not come within ${limit}s"
}
wait_gone() {
  local button="$1" limit="${2:-30}" i
  for ((i = 0; i < limit * 10; i++)); do
    shown "$button" || return 0
    sleep 0.1
  done
  fail "$button still shown after ${limit}s"
}
shot() {
  xwd -root -silent >"$DATA/shot.xwd" && python3 "$ROOT/tools/xwd_to_png.py" "$DATA/shot.xwd" "$OUT/ads-$1.png"
  python3 "$ROOT/tools/check_screenshot.py" "$OUT/ads-$1.png" >/dev/null || fail "screenshot $1 is blank"
}
click() {
  local xy
  xy="$(field "$1")"
  [ "$xy" != "-1,-1" ] && [ -n "$xy" ] || fail "$1 is not shown"
  xdotool mousemove "${xy%,*}" "${xy#*,}" mousedown 1
  sleep 0.15
  xdotool mouseup 1
}
gems() { python3 - "$DATA" <<'PY'
import re, sys
log = open(sys.argv[1] + "/out.log", encoding="utf-8", errors="replace").read()
print(log.count("HandleRewardBasedVideoRewarded"))
PY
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
steer_off() {
  local dx="$1" button="${2:-ok}" x=270 y=640 i
  xdotool mousemove $((x - dx / 2)) "$y" mousedown 1
  for i in $(seq 1 8); do
    sleep 0.04
    xdotool mousemove $((x - dx / 2 + dx * i / 8)) "$y"
  done
  wait_for 2 "$button" 20
  xdotool mouseup 1
}

wait_for 0 start 60
sleep 2.5
shot banner
click start
wait_for 1 "" 10
wait_distance 120
steer_off 540
sleep 0.8
click ok
wait_for 2 adclose 15
sleep 2.5
shot video
wait_for 4 continue 20
sleep 0.8  # the button's entrance
click continue
wait_for 1 "" 10
sleep 1.5
# No retry left: the result screen, and back to the title from it.
steer_off -540 resulttitle
sleep 1.5
click resulttitle
wait_for 0 offer 15
sleep 1.5
shot title-offer
click offer
wait_for 0 adclose 15
sleep 2
click adclose
wait_for 0 adany 5
sleep 0.5
shot video-close-early
click adany
wait_gone adclose 5
sleep 0.5
shown offer || fail "the offer went away without a reward"
[ "$(gems)" = "1" ] || fail "a reward event came for the video closed early"
click offer
wait_for 0 adclose 15
wait_gone adclose 20
sleep 0.6
shot reward
[ "$(gems)" = "2" ] || fail "no reward for the video watched to the end"
shown offer && fail "the offer is still shown after its reward"
click ok
sleep 1
# A second run whose continue is refused: the interstitial on the way back.
click start
wait_for 1 "" 10
wait_distance 110
steer_off 540
sleep 0.8
click cancel
wait_for 2 resulttitle 10
sleep 1.5
click resulttitle
# The interstitial comes with the title; its close button waits a few seconds.
sleep 1.5
shown adclose && fail "the interstitial's close button did not wait"
shot interstitial-wait
wait_for 0 adclose 15
sleep 0.5
shot interstitial
click adclose
wait_gone adclose 5
grep -q "HandleInterstitialClosed event received" "$DATA/out.log" || fail "the interstitial did not close"
tail -n 3 "$DATA/analytics.jsonl" >"$OUT/ads-analytics-tail.jsonl" || true
echo "window ads: ok, screenshots in $OUT"
