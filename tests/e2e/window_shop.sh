#!/usr/bin/env bash
# Desktop shop test: the game in a real window under Xvfb, played with the mouse.
#  1. A fresh player runs (the pilot aid steers while the mouse is up) past the first
#     challenge's 500 m, falls, refuses the continue and returns through the result; the
#     title's card shows the challenge complete; the shop plays the unlock ceremony; the new
#     avatar is chosen; a fresh start of the game finds her unlocked and worn.
#  2. For each of English, Arabic, Japanese and Thai, from a save at the "buy" challenge:
#     screenshots of the title's card, the shop's first page, the paid challenge with its
#     price, a locked page and the ceremony mid-way after paying.
# Screenshots go to OUT_DIR (shop-*.png).
#   tests/e2e/window_shop.sh BINARY OUT_DIR        (SG_DISPLAY=N picks the X display)
set -euo pipefail

SG_TEST="window shop"
source "$(dirname "${BASH_SOURCE[0]}")/lib_window.sh"
sg_args "BINARY OUT_DIR" "$@"
sg_shots shop-
sg_in_x "$@"

# swipe DX: a horizontal drag across the shop's sheet.
swipe() { drag "$1" 10 270 620; }

# ---- 1: the first challenge, played ---------------------------------------------------------
sg_temp DATA
start_game "$DATA" --seconds 300 --pilot --lang en
wait_for 0 start 60
[ "$(field unlock)" = "1" ] || fail "a fresh player has more than the first avatar"
sleep 1.5
# Runs until one has gone past the challenge's 500 m (a loaded machine's slow frames can make
# the aid miss a landing early).
for ((run = 1; run <= 5; run++)); do
  [ "$(field complete)" = "1" ] && break
  wait_for 0 start 15
  sleep 0.8  # the title's entrance
  press start
  wait_for 1 "" 10
  for ((i = 0; i < 600; i++)); do
    [ "$(field state)" = "1" ] || break
    [ "$(field distance)" -ge 700 ] && break
    sleep 0.1
  done
  if [ "$(field state)" = "1" ]; then
    # Off the side, the button held until she has fallen.
    xdotool mousemove 10 640 mousedown 1
    sleep 0.1
    xdotool mousemove 540 640
    wait_for 2 "" 30
    xdotool mouseup 1
  fi
  wait_for 2 "" 30
  # The offer comes at once when due; the result screen a second later.
  sleep 1.5
  # The continue offer (two buttons): refuse it; then the result's one button.
  if shown cancel; then
    click cancel
    sleep 1.5
  fi
  # The result screen, and back to the title from it.
  wait_for 2 resulttitle 10
  sleep 0.8
  to_title
  wait_for 0 start 10
done
[ "$(field complete)" = "1" ] || fail "five runs did not complete the first challenge"
# Until the unlock ceremony plays or has already unlocked avatar $1: on a slow machine the probe
# can miss a short ceremony between two reads; its picture is then left out.
ceremony_seen() { field_is ceremony 1 || field_is unlock "$1"; }
wait_for 0 shop 10
sleep 1.2
shot played-title
click shop
wait_for 5 close 10
sg_until 15 "the unlock ceremony did not start" ceremony_seen 2
if field_is ceremony 1; then sleep 0.4; shot played-ceremony; fi
wait_field unlock 2 10
wait_field ceremony 0 10
[ "$(field avatar)" = "2" ] || fail "the unlocked avatar is not worn"
click select
wait_for 0 start 10
stop_game
# A fresh start of the game finds the same record.
start_game "$DATA" --seconds 300 --lang en
wait_for 0 start 60
[ "$(field unlock)" = "2" ] || fail "after a restart the unlock is lost"
[ "$(field avatar)" = "2" ] || fail "after a restart the worn avatar is lost"
stop_game

# ---- 2: the screens in four languages ----------------------------------------------------------
for lang in en ar ja th; do
  sg_temp DATA
  python3 "$ROOT/tools/make_save.py" "$DATA" currentAvatarUnlockTID=8 currentAvatarTID=8 gemCount=1500 \
    bestScore=4200 >/dev/null
  start_game "$DATA" --seconds 300 --lang "$lang"
  wait_for 0 shop 60
  sleep 1.5
  shot "$lang-title"
  click shop
  wait_for 5 close 10
  sleep 1.2
  shot "$lang-first-page"
  [ "$(field selected)" = "8" ] || fail "the shop did not open at the worn avatar"
  click right
  wait_field selected 9 5
  sleep 0.8
  shot "$lang-buy"
  swipe -300
  wait_field selected 17 5
  sleep 0.8
  shot "$lang-locked"
  swipe 300
  wait_field selected 9 5
  sleep 0.5
  click buy
  sg_until 15 "the purchase's ceremony did not start" ceremony_seen 9
  if field_is ceremony 1; then sleep 0.35; shot "$lang-ceremony"; fi
  wait_field unlock 9 5
  [ "$(field gems)" = "500" ] || fail "the purchase did not take 1000 gems"
  wait_field ceremony 0 10
  click close
  wait_for 0 start 10
  stop_game
done
echo "window shop: ok ($(ls "$OUT"/shop-*.png | wc -l) screenshots in $OUT)"
