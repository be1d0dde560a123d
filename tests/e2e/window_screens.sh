#!/usr/bin/env bash
# Every screen in a real window, played with the mouse: intro, title, options (language
# button and music switch), title, the booster bought, a run with the hint, pause and resume,
# the continue offer and button, the result, the title, the shop, the title; then the game
# starts again and must come up in the chosen language. A screenshot of each screen
# lands in OUT_DIR as <lang>-<size>-<screen>.png.
#   tests/e2e/window_screens.sh BINARY OUT_DIR [LANG] [WIDTHxHEIGHT]
# SG_DISPLAY=N picks the X display.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib_window.sh"
sg_args "BINARY OUT_DIR [LANG] [WIDTHxHEIGHT]" "$@"
BIN="$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")"
LANG_TAG="${3:-en}"
SIZE="${4:-390x844}"
SG_W="${SIZE%x*}"
SG_H="${SIZE#*x}"
W="$SG_W"
H="$SG_H"
SG_TEST="window screens ($LANG_TAG $SIZE)"
SG_CLICK_HOLD=0.25
sg_shots "$LANG_TAG-$SIZE-"
sg_in_x "$@"

sg_temp DATA
# An unlock stage that offers the booster, and gems to pay for it.
python3 "$ROOT/tools/make_save.py" "$DATA" currentAvatarUnlockTID=3 gemCount=1500 bestScore=2480 >/dev/null
start_game "$DATA" --seconds 300 --pilot --lang "$LANG_TAG" --size "$SIZE"

# The ELanguage number of the language asked for, to press its own button.
case "$LANG_TAG" in
  ko*) LANG_N=0 ;; ja*) LANG_N=1 ;; fr*) LANG_N=3 ;; it*) LANG_N=4 ;; de*) LANG_N=5 ;; es*) LANG_N=6 ;;
  id*) LANG_N=9 ;; pt*) LANG_N=10 ;; ru*) LANG_N=11 ;; th*) LANG_N=12 ;; tr*) LANG_N=13 ;; ar*) LANG_N=14 ;;
  vi*) LANG_N=15 ;; *) LANG_N=2 ;;
esac

# The start-up bar, once the first frames are out (kept only when something is drawn yet).
for ((i = 0; i < 100; i++)); do [ -s "$PROBE" ] && break; sleep 0.05; done
xwd -root -silent >"$DATA/shot.xwd" && python3 "$ROOT/tools/xwd_to_png.py" "$DATA/shot.xwd" "${SG_SHOTS}intro.png"
python3 "$ROOT/tools/check_screenshot.py" "${SG_SHOTS}intro.png" >/dev/null 2>&1 || rm -f "${SG_SHOTS}intro.png"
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
to_offer 120 "$W" 45
sleep 0.8
shot continue-offer
click ok
wait_for 4 continue 45  # the house video plays first
sleep 0.8
shot continue
click continue
wait_for 1 "" 10
sleep 2
steer_off "-$W" resulttitle 45
sleep 1.5
shot result
press resulttitle
# The first booster bought is a store-review milestone: its question comes, declined.
for ((i = 0; i < 100; i++)); do
  [ "$(field state)" = "0" ] && break
  if shown cancel; then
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
stop_game
start_game "$DATA" --seconds 60 --size "$SIZE"
wait_for 0 start 60
[ "$(field language)" = "$LANG_N" ] || fail "restarted in language $(field language), not $LANG_N"
echo "window screens ($LANG_TAG $SIZE): ok, screenshots in $OUT"
