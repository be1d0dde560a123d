#!/usr/bin/env bash
# Desktop play test: the game in a real window under Xvfb, played with the mouse like a
# person would: press start, drag to steer, land, fall off, take the continue, fall again and
# go back to the title through the result. Screenshots of the title, the run and the continue
# offer are kept in OUT_DIR.
#   tests/e2e/window_run.sh BINARY OUT_DIR        (SG_DISPLAY=N picks the X display)
set -euo pipefail

SG_TEST="window run"
source "$(dirname "${BASH_SOURCE[0]}")/lib_window.sh"
sg_args "BINARY OUT_DIR" "$@"
sg_shots run-
sg_in_x "$@"

sg_temp DATA
# A short continue video: this test is about the run, the ads have their own test.
echo '{"videoSeconds": 4, "endCardSeconds": 1}' >"$DATA/house_ads.json"
# --pilot: the auto-play aid steers whenever the mouse is up, so the run reaches the
# continue distance; every press and drag below is the player's own.
start_game "$DATA" --seconds 240 --pilot

wait_for 0 start 60
sleep 1.5
shot title
click start
wait_for 1 "" 10
# Small steers: 80 px moved her about 3.5 m here, more than a block.
drag 30
sleep 0.5
drag -30
sleep 1
shot ingame
# The offer needs a fall beyond the first hundred metres.
to_offer 120 540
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
to_title
wait_for 0 start 15
echo "window run: ok, screenshots in $OUT"
