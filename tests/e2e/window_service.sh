#!/usr/bin/env bash
# The game service in a real window under Xvfb, used with the mouse like a person would:
# sign out and in again from the title's button, open the achievement list and the
# leaderboard and close them (button and back key), save to the cloud and load it back.
# Screenshots in OUT_DIR, one set per language given (default: en ko).
#   tests/e2e/window_service.sh BINARY OUT_DIR [LANG...]
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: $0 BINARY OUT_DIR [LANG...]" >&2
  exit 2
fi
BIN="$1"
OUT="$2"
shift 2
LANGS=("$@")
[ "${#LANGS[@]}" -gt 0 ] || LANGS=(en ko)
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mkdir -p "$OUT"

if [ -z "${SG_INNER:-}" ]; then
  # SG_DISPLAY picks the X display number (default: any free one).
  if [ -n "${SG_DISPLAY:-}" ]; then DISPLAY_ARGS=(-n "$SG_DISPLAY"); else DISPLAY_ARGS=(-a); fi
  exec env SG_INNER=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    xvfb-run "${DISPLAY_ARGS[@]}" -s "-screen 0 540x960x24" bash "$0" "$BIN" "$OUT" "${LANGS[@]}"
fi

DATA="$(mktemp -d)"
PID=""
cleanup() {
  [ -n "$PID" ] && { kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; }
  rm -rf "$DATA"
}
trap cleanup EXIT

PROBE="$DATA/probe.txt"
fail() {
  echo "window service: FAILED: $*" >&2
  echo "last probe: $(cat "$PROBE" 2>/dev/null || true)" >&2
  tail -n 30 "$DATA/out.log" >&2 || true
  exit 1
}
probe() { cat "$PROBE" 2>/dev/null || true; }
field() { probe | tr ' ' '\n' | sed -n "s/^$1=//p"; }
shown() { local xy; xy="$(field "$1")"; [ -n "$xy" ] && [ "$xy" != "-1,-1" ]; }
wait_shown() {
  local button="$1" limit="${2:-20}" i
  for ((i = 0; i < limit * 10; i++)); do
    kill -0 "$PID" 2>/dev/null || fail "the game exited"
    shown "$button" && return 0
    sleep 0.1
  done
  fail "$button was not shown within ${limit}s"
}
wait_gone() {
  local button="$1" limit="${2:-20}" i
  for ((i = 0; i < limit * 10; i++)); do
    shown "$button" || return 0
    sleep 0.1
  done
  fail "$button was still shown after ${limit}s"
}
shot() {
  xwd -root -silent >"$DATA/shot.xwd" && python3 "$ROOT/tools/xwd_to_png.py" "$DATA/shot.xwd" "$OUT/$1.png"
  python3 "$ROOT/tools/check_screenshot.py" "$OUT/$1.png" >/dev/null || fail "screenshot $1 is blank"
}
click() {
  local xy
  xy="$(field "$1")"
  [ -n "$xy" ] && [ "$xy" != "-1,-1" ] || fail "$1 is not shown"
  xdotool mousemove "${xy%,*}" "${xy#*,}" mousedown 1
  sleep 0.12
  xdotool mouseup 1
}
log_has() { grep -qF "$1" "$DATA/out.log"; }
wait_log() {
  local text="$1" limit="${2:-20}" i
  for ((i = 0; i < limit * 10; i++)); do
    log_has "$text" && return 0
    sleep 0.1
  done
  fail "no \"$text\" in the log within ${limit}s"
}

for lang in "${LANGS[@]}"; do
  rm -rf "$DATA/game"
  mkdir -p "$DATA/game"
  # A player who has played before: a best distance on the board and two achievements.
  python3 "$ROOT/tools/make_save.py" "$DATA/game" bestScore=1240 gemCount=3560 currentAvatarUnlockTID=4 >/dev/null
  python3 "$ROOT/tools/seed_game_service.py" "$DATA/game" best=1240 >/dev/null
  "$BIN" --data-dir "$DATA/game" --probe "$PROBE" --seconds 300 --lang "$lang" >"$DATA/out.log" 2>&1 &
  PID=$!
  wait_shown login 60
  wait_log "GameService Login Success!!" 20
  sleep 2.5  # the welcome banner comes and goes
  shot "service-$lang-title"

  # Sign out, then in again with the same button.
  click login
  wait_log "Social Logout" 5
  sleep 0.5
  shot "service-$lang-signed-out"
  click login
  wait_log "Social Login" 5
  sleep 0.8
  shot "service-$lang-welcome"

  click achievements
  wait_shown sheetclose 10
  sleep 0.6
  shot "service-$lang-achievements"
  click sheetclose
  wait_gone sheetclose 5

  click leaderboard
  wait_shown sheetclose 10
  sleep 0.6
  shot "service-$lang-leaderboard"
  # The back key closes it too.
  xdotool key Escape
  wait_gone sheetclose 5
  sleep 0.5

  click cloudsave
  wait_shown cloudconfirm 10
  sleep 0.6
  shot "service-$lang-cloud-save"
  click cloudconfirm
  wait_shown ok 10
  sleep 0.5
  shot "service-$lang-cloud-saved"
  click ok
  wait_gone ok 5
  sleep 0.6  # the popup fades out before the title takes presses again

  click cloudload
  wait_shown cloudconfirm 10
  sleep 0.6
  shot "service-$lang-cloud-load"
  click cloudconfirm
  wait_shown ok 10
  log_has "LoadGameDataToCloud Decrypt:" || fail "the cloud copy was not read back"
  click ok
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  PID=""
done
echo "window service: ok, screenshots in $OUT"
