# What the window play tests (tests/e2e/window_*.sh) share, sourced by each of them: the
# private X server, the game started with a probe file, the probe read by target name, and
# the mouse driven like a person's. A test sets:
#   SG_TEST   its name in messages ("window run")
# and may set:
#   SG_W, SG_H   the screen's size (default 540x960, the phone-shaped window)
#   SG_CLICK_HOLD  how long a click holds the button down (default 0.15 s)
#   SG_LOG_LINES   how much of the game's log a failure prints (default 20)
# From outside, SG_DISPLAY=N (or :N) picks the X display: a server already running there is
# used if its screen has the test's size; otherwise one is started there for the test
# (default: any free number; SG_DISPLAY_FROM=N: the first free one from N on, for machines where
# tests keep to a range).

SG_W="${SG_W:-540}"
SG_H="${SG_H:-960}"
SG_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ROOT="$SG_ROOT"
PID=""
PROBE=""
LOG=""
SG_TEMP=()

# sg_args "BINARY OUT_DIR ..." ARGS...: the test's usage; BIN and OUT from its first two arguments.
sg_args() {
  local usage="$1"
  shift
  if [ "$#" -lt 2 ]; then
    echo "usage: $0 $usage" >&2
    exit 2
  fi
  BIN="$1"
  OUT="$2"
}

# sg_shots PREFIX: `shot NAME` writes OUT/PREFIXNAME.png; older ones of the prefix go.
sg_shots() {
  mkdir -p "$OUT"
  SG_SHOTS="$OUT/$1"
  rm -f "$SG_SHOTS"*.png
}

# sg_in_x ARGS...: runs the calling script again (with ARGS) inside an X server, once.
sg_in_x() {
  [ -z "${SG_INNER:-}" ] || return 0
  export SG_INNER=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
  local display="${SG_DISPLAY:-}"
  display="${display#:}"
  if [ -n "$display" ]; then
    local info
    if info="$(DISPLAY=":$display" xdpyinfo 2>/dev/null)"; then
      # The probe's places are the window's: the screen must be the window's size.
      grep -q "dimensions: *${SG_W}x${SG_H} pixels" <<<"$info" ||
        { echo "$SG_TEST: FAILED: display :$display is not ${SG_W}x${SG_H}" >&2; exit 1; }
      DISPLAY=":$display" exec bash "$0" "$@"
    fi
    exec xvfb-run -n "$display" -s "-screen 0 ${SG_W}x${SG_H}x24" bash "$0" "$@"
  fi
  # -n before -a: the free number is looked for from there.
  exec xvfb-run ${SG_DISPLAY_FROM:+-n "${SG_DISPLAY_FROM#:}"} -a -s "-screen 0 ${SG_W}x${SG_H}x24" bash "$0" "$@"
}

# sg_temp VAR: a new private folder in VAR, removed when the test ends.
sg_temp() {
  local dir
  dir="$(mktemp -d)"
  SG_TEMP+=("$dir")
  printf -v "$1" '%s' "$dir"
}

stop_game() {
  if [ -n "$PID" ]; then
    kill "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
    PID=""
  fi
}
sg_cleanup() {
  stop_game
  local dir
  for dir in "${SG_TEMP[@]}"; do rm -rf "$dir"; done
  true  # a passed test stays passed
}
trap sg_cleanup EXIT

# start_game DATA_DIR [ARGS...]: the game in the background on that data folder, with its
# probe file and log in it.
start_game() {
  local dir="$1"
  shift
  PROBE="$dir/probe.txt"
  LOG="$dir/out.log"
  rm -f "$PROBE"
  "$BIN" --data-dir "$dir" --probe "$PROBE" "$@" >"$LOG" 2>&1 &
  PID=$!
}

fail() {
  echo "$SG_TEST: FAILED: $*" >&2
  echo "last probe: $(cat "$PROBE" 2>/dev/null || true)" >&2
  [ -z "$LOG" ] || tail -n "${SG_LOG_LINES:-20}" "$LOG" >&2 || true
  exit 1
}

# The probe line: "state=1 distance=120 ... start=270,610 ok=-1,-1 ..." (src/app/probe.h).
probe() { cat "$PROBE" 2>/dev/null || true; }
field() { probe | tr ' ' '\n' | sed -n "s/^$1=//p"; }
shown() { local xy; xy="$(field "$1")"; [ -n "$xy" ] && [ "$xy" != "-1,-1" ]; }
alive() { kill -0 "$PID" 2>/dev/null || fail "the game exited"; }

# sg_until SECONDS WHAT COMMAND...: until COMMAND succeeds while the game runs; else fails,
# saying WHAT.
sg_until() {
  local limit="$1" what="$2" i
  shift 2
  for ((i = 0; i < limit * 10; i++)); do
    alive
    "$@" && return 0
    sleep 0.1
  done
  fail "$what"
}
at_state() { [ "$(field state)" = "$1" ] && { [ -z "${2:-}" ] || shown "$2"; }; }
gone() { ! shown "$1"; }
field_is() { [ "$(field "$1")" = "$2" ]; }

# wait_for STATE [BUTTON] [SECONDS]: until the state is STATE and BUTTON (if given) is shown.
wait_for() {
  sg_until "${3:-30}" "state $1${2:+ with $2 shown} did not come within ${3:-30}s" at_state "$1" "${2:-}"
}
# wait_shown BUTTON [SECONDS], wait_gone BUTTON [SECONDS]
wait_shown() { sg_until "${2:-20}" "$1 was not shown within ${2:-20}s" shown "$1"; }
wait_gone() { sg_until "${2:-20}" "$1 was still shown after ${2:-20}s" gone "$1"; }
# wait_field NAME VALUE [SECONDS]
wait_field() { sg_until "${3:-20}" "$1 did not become $2 within ${3:-20}s" field_is "$1" "$2"; }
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
# to_title: from the result screen back to the title. A long run can pass a store-review
# milestone: its question comes on the way and is declined. A press a long frame swallowed is
# made again.
to_title() {
  local i
  click resulttitle
  for ((i = 0; i < 150; i++)); do
    alive
    [ "$(field state)" = "0" ] && return 0
    if shown cancel; then
      echo "$SG_TEST: the store-review question came; declined"
      sleep 0.5
      click cancel
      wait_gone cancel 5  # it closes with an animation
    elif ((i % 20 == 19)) && shown resulttitle; then
      click resulttitle
    fi
    sleep 0.1
  done
  fail "the title did not come within 15s of leaving the result"
}
# to_offer METRES DX [SECONDS]: from a run's start to its continue offer: on to METRES and
# steered off there by DX. The pilot can also fall on its own: from 100 m on that brings the
# offer too; before, the result, and a new run from the title (at most three runs).
offer_shown() { shown ok && shown cancel && ! shown resulttitle; }
offer_or_result() { offer_shown || shown resulttitle; }
to_offer() {
  local want="$1" dx="$2" limit="${3:-40}" run i
  for run in 1 2 3; do
    if [ "$run" -gt 1 ]; then
      to_title
      wait_for 0 start 15
      sleep 1
      press start
      wait_for 1 "" 10
    fi
    for ((i = 0; i < limit * 10; i++)); do
      [ "$(field state)" = "1" ] || break
      if [ "$(field distance)" -ge "$want" ]; then
        steer_off "$dx" ok "$limit"
        return 0
      fi
      sleep 0.1
    done
    [ "$(field state)" = "1" ] && fail "the run did not reach $want m within ${limit}s"
    sg_until 10 "neither the continue offer nor the result came" offer_or_result
    offer_shown && return 0
    echo "$SG_TEST: the pilot fell before the continue distance in run $run; a new run"
  done
  fail "no run of three reached the continue offer"
}
log_has() { grep -qF "$1" "$LOG"; }
# wait_log TEXT [SECONDS]
wait_log() { sg_until "${2:-20}" "no \"$1\" in the log within ${2:-20}s" log_has "$1"; }

# shot NAME: the screen as a PNG, which must not be blank.
shot() {
  local png="${SG_SHOTS:-$OUT/}$1.png"
  xwd -root -silent >"$png.xwd" && python3 "$SG_ROOT/tools/xwd_to_png.py" "$png.xwd" "$png"
  rm -f "$png.xwd"
  python3 "$SG_ROOT/tools/check_screenshot.py" "$png" >/dev/null || fail "screenshot $1 is blank"
}

# click BUTTON: a press and release on its centre. A button may come back a moment later (the
# pause button after a show animation): it is waited for up to 3 s.
click() {
  local xy="" i
  for ((i = 0; i < 30; i++)); do
    shown "$1" && break
    sleep 0.1
  done
  shown "$1" || fail "$1 is not shown"
  xy="$(field "$1")"
  xdotool mousemove "${xy%,*}" "${xy#*,}" mousedown 1
  sleep "${SG_CLICK_HOLD:-0.15}"
  xdotool mouseup 1
}
# press BUTTON: click it, and again if it is still there a moment later (a loaded machine's
# long frame can swallow a short click).
press() {
  local i
  click "$1"
  for ((i = 0; i < 20; i++)); do
    shown "$1" || return 0
    sleep 0.1
  done
  click "$1"
}

# press_slide DX STEPS [X Y]: the button down (default: the lower middle of the screen) and
# DX pixels sideways, centred there; the button stays down.
press_slide() {
  local dx="$1" steps="$2" x="${3:-$((SG_W / 2))}" y="${4:-$((SG_H * 2 / 3))}" i
  xdotool mousemove $((x - dx / 2)) "$y" mousedown 1
  for i in $(seq 1 "$steps"); do
    sleep 0.04
    xdotool mousemove $((x - dx / 2 + dx * i / steps)) "$y"
  done
}
# drag DX [STEPS [X Y]]: a short steer (or a swipe from X Y), then the button goes up.
drag() {
  press_slide "$1" "${2:-12}" "${3:-}" "${4:-}"
  sleep 0.05
  xdotool mouseup 1
}
# steer_off DX [BUTTON] [SECONDS]: to the side, holding the button until the avatar has fallen
# (and BUTTON, default ok, shows). When the pilot has fallen on its own meanwhile there is
# nothing to steer (a press could hit a button of what came up).
steer_off() {
  if [ "$(field state)" != "1" ]; then
    wait_for 2 "${2:-ok}" "${3:-20}"
    return 0
  fi
  press_slide "$1" 8
  wait_for 2 "${2:-ok}" "${3:-20}"
  xdotool mouseup 1
}
