#!/usr/bin/env bash
# The house ads played as a person in the desktop window under Xvfb, with every ad kind on
# (--ads-on, the developer panel's switch): the banner on the title; a run, a fall, the
# continue video watched to the end; back on the title the video offer closed early (no gems)
# and then watched (gems); a second run whose offer is refused, and the interstitial on the
# way back to the title. Screenshots in OUT_DIR (ads-*.png).
#   tests/e2e/window_ads.sh BINARY OUT_DIR        (SG_DISPLAY=N picks the X display, SG_LANG the language)
set -euo pipefail

SG_TEST="window ads"
SG_LOG_LINES=30
source "$(dirname "${BASH_SOURCE[0]}")/lib_window.sh"
sg_args "BINARY OUT_DIR" "$@"
sg_shots ads-
sg_in_x "$@"

sg_temp DATA
# Two plays done: the run below is the third, after which the title offers its video.
python3 "$ROOT/tools/make_save.py" "$DATA" playCount=2 gemCount=100 >/dev/null
# Shorter videos than the network's default keep the test quick (docs/house-ads.md).
echo '{"videoSeconds": 6, "endCardSeconds": 2, "closeDelaySeconds": 3}' >"$DATA/house_ads.json"
start_game "$DATA" --seconds 300 --pilot --ads-on --lang "${SG_LANG:-en}"

# The rewards the log has reported so far.
gems() { grep -ac "HandleRewardBasedVideoRewarded" "$LOG" || true; }

wait_for 0 start 60
sleep 2.5
shot banner
click start
wait_for 1 "" 10
to_offer 120 540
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
to_title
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
press start
wait_for 1 "" 10
to_offer 110 540
sleep 0.8
click cancel
wait_for 2 resulttitle 10
sleep 1.5
to_title
# The interstitial comes with the title; its close button waits a few seconds.
sleep 1
shown adclose && fail "the interstitial's close button did not wait"
shot interstitial-wait
wait_for 0 adclose 15
sleep 0.5
shot interstitial
click adclose
wait_gone adclose 5
log_has "HandleInterstitialClosed event received" || fail "the interstitial did not close"
tail -n 3 "$DATA/analytics.jsonl" >"$OUT/ads-analytics-tail.jsonl" || true
echo "window ads: ok, screenshots in $OUT"
