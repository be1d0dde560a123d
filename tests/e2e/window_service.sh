#!/usr/bin/env bash
# The game service in a real window under Xvfb, used with the mouse like a person would:
# sign out and in again from the title's button, open the achievement list and the
# leaderboard and close them (button and back key), save to the cloud from the options and
# load it back. Screenshots in OUT_DIR, one set per language given (default: en ko).
#   tests/e2e/window_service.sh BINARY OUT_DIR [LANG...]   (SG_DISPLAY=N picks the X display)
set -euo pipefail

SG_TEST="window service"
SG_LOG_LINES=30
SG_CLICK_HOLD=0.12
source "$(dirname "${BASH_SOURCE[0]}")/lib_window.sh"
sg_args "BINARY OUT_DIR [LANG...]" "$@"
sg_shots service-
sg_in_x "$@"
shift 2
LANGS=("$@")
[ "${#LANGS[@]}" -gt 0 ] || LANGS=(en ko)

sg_temp DATA
for lang in "${LANGS[@]}"; do
  rm -rf "$DATA/game"
  mkdir -p "$DATA/game"
  # A player who has played before: a best distance on the board and two achievements.
  python3 "$ROOT/tools/make_save.py" "$DATA/game" bestScore=1240 gemCount=3560 currentAvatarUnlockTID=4 >/dev/null
  python3 "$ROOT/tools/seed_game_service.py" "$DATA/game" best=1240 >/dev/null
  start_game "$DATA/game" --seconds 300 --lang "$lang"
  wait_shown login 60
  wait_log "GameService Login Success!!" 20
  sleep 2.5  # the welcome banner comes and goes
  shot "$lang-title"

  # Sign out, then in again with the same button.
  click login
  wait_log "Social Logout" 5
  sleep 0.5
  shot "$lang-signed-out"
  click login
  wait_log "Social Login" 5
  sleep 0.8
  shot "$lang-welcome"

  click achievements
  wait_shown sheetclose 10
  sleep 0.6
  shot "$lang-achievements"
  click sheetclose
  wait_gone sheetclose 5

  click leaderboard
  wait_shown sheetclose 10
  sleep 0.6
  shot "$lang-leaderboard"
  # The back key closes it too.
  xdotool key Escape
  wait_gone sheetclose 5
  sleep 0.5

  # The cloud from the options' buttons.
  click option
  wait_for 6 optcloudsave 10
  sleep 0.8
  click optcloudsave
  wait_shown cloudconfirm 10
  sleep 0.6
  shot "$lang-cloud-save"
  click cloudconfirm
  wait_shown ok 10
  sleep 0.5
  shot "$lang-cloud-saved"
  click ok
  wait_gone ok 5
  sleep 0.6  # the popup fades out before the options take presses again

  click optcloudload
  wait_shown cloudconfirm 10
  sleep 0.6
  shot "$lang-cloud-load"
  click cloudconfirm
  wait_shown ok 10
  log_has "LoadGameDataToCloud Decrypt:" || fail "the cloud copy was not read back"
  click ok
  stop_game
done
echo "window service: ok, screenshots in $OUT"
