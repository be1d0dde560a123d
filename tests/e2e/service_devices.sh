#!/usr/bin/env bash
# Two "devices" (headless games, each with its own data folder) against one skyglide-service:
#   1. device A plays with the steering aid and saves to the cloud; device B plays unsteered:
#      both are on the server's board, in the order of their best distances;
#   2. the player of device A signs in on device B too (its account file carried over, as a
#      player moves an account) and loads A's cloud copy there: B then has A's record;
#   3. device C plays while the server is killed and started again: the posts it kept arrive,
#      once, and none is sent twice.
# With WEB=1 the page test (tests/e2e/web_online.mjs) then plays against the same server.
#   tests/e2e/service_devices.sh [BUILD_DIR] [OUT_DIR]
# Ports: SKYGLIDE_SERVICE_PORT (default 8167) for the server, SKYGLIDE_PAGE_PORT (8162) for the page.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$ROOT/build/desktop-release}"
OUT="${2:-$BUILD/e2e}"
PORT="${SKYGLIDE_SERVICE_PORT:-8167}"
PAGE_PORT="${SKYGLIDE_PAGE_PORT:-8162}"
URL="http://127.0.0.1:$PORT"
HEADLESS="$BUILD/skyglide-headless"
W="$(mktemp -d)"
SERVER=""
C=""
cleanup() {
  if [ -n "$C" ]; then kill -CONT "$C" 2>/dev/null || true; kill "$C" 2>/dev/null || true; wait "$C" 2>/dev/null || true; fi
  if [ -n "$SERVER" ]; then kill "$SERVER" 2>/dev/null || true; wait "$SERVER" 2>/dev/null || true; fi
  [ -n "${KEEP:-}" ] || rm -rf "$W"
}
trap cleanup EXIT
fail() {
  echo "service devices: FAILED: $*" >&2
  tail -n 20 "$W/server.log" >&2 || true
  exit 1
}

start_server() {
  "$BUILD/skyglide-service" --db "sqlite:$W/service.db" --port "$PORT" --origin "http://127.0.0.1:$PAGE_PORT" \
    --access-log 2>>"$W/server.log" &
  SERVER=$!
  # Generous: the machine may be busy with builds beside us.
  for _ in $(seq 600); do curl -sf "$URL/v1/health" >/dev/null && return 0; sleep 0.05; done
  fail "the server did not start"
}
token_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["token"])' "$W/$1/remote_service/account.json"; }
api() { curl -sf -H "Authorization: Bearer $(token_of "$1")" "$URL$2"; }
# The best finished run of a device's output ("run N: distance=D ...").
best_run() { sed -n 's/^run [0-9]*: distance=\([0-9]*\).*/\1/p' "$1" | sort -n | tail -n 1; }
field() { sed -n "s/.* $2=\([0-9]*\).*/\1/p" "$1" | tail -n 1; }

start_server

# 1. Two devices play; both reach the board.
# A's pilot steers like a person (--skill): a perfect one may keep its first run going past the
# session's end, and a run only reaches the board once it is over. The service's answers come on
# frames that depend on the real clock, so even a seeded session differs from one test to the next.
"$HEADLESS" --autoplay --skill 0.6 --seconds 400 --seed 5 --data-dir "$W/a" --game-service "$URL" --cloud save >"$W/a.txt" 2>/dev/null
grep -q '^cloud save: Success' "$W/a.txt" || fail "device A's cloud save: $(grep '^cloud' "$W/a.txt")"
[ -n "$(best_run "$W/a.txt")" ] || fail "device A finished no run: $(cat "$W/a.txt")"
"$HEADLESS" --autoplay --no-steer --seconds 120 --seed 3 --data-dir "$W/b" --game-service "$URL" >"$W/b.txt" 2>/dev/null
best_a="$(field "$W/a.txt" best)"
best_b="$(best_run "$W/b.txt")"
board="$(api a /v1/leaderboard/top?n=10)"
echo "board after two devices: $board"
python3 - "$board" "$best_a" "$best_b" <<'PY' || fail "the board is not the two devices' bests in order"
import json, sys
rows = json.loads(sys.argv[1])["rows"]
a, b = int(sys.argv[2]), int(sys.argv[3])
want = sorted([a, b], reverse=True)
assert [r["distance"] for r in rows] == want, (rows, want)
assert [r["rank"] for r in rows] == [1, 2], rows
assert rows[0]["you"] == (a >= b), rows
PY

# 2. Device A's player signs in on device B and takes the cloud copy there.
cp "$W/a/remote_service/account.json" "$W/b/remote_service/account.json"
"$HEADLESS" --seconds 5 --data-dir "$W/b" --game-service "$URL" --cloud load >"$W/b2.txt" 2>/dev/null
load="$(grep '^cloud load:' "$W/b2.txt" || true)"
save="$(grep '^cloud save:' "$W/a.txt")"
echo "device A: $save"
echo "device B: $load"
[ "${load#cloud load: }" = "${save#cloud save: }" ] || fail "device B's record after the load is not device A's"

# 3. Device C: the server dies mid-session and comes back; kept posts arrive once.
# The game's log file rotates past 1 MB and the pilot's lines fill several megabytes in this
# session, so the log is read where the game also echoes it whole: its standard error.
"$HEADLESS" --autoplay --seconds 3000 --seed 11 --data-dir "$W/c" --game-service "$URL" >"$W/c.txt" 2>"$W/c.log" &
C=$!
# C is held still from its sign-in (the new account and its name; A's and B's came first) until
# the server is gone, so its first run always ends without a server, whatever the machine's load.
names() { grep -c 'PUT /v1/me/name' "$W/server.log" || true; }
for _ in $(seq 6000); do [ "$(names)" -ge 3 ] && break; kill -0 "$C" 2>/dev/null || break; sleep 0.01; done
kill -STOP "$C" 2>/dev/null || true
grep -q "new player 3 " "$W/server.log" && [ "$(names)" -ge 3 ] || fail "device C never signed in"
grep -q "player 3 best" "$W/server.log" && fail "device C's first run ended before the server went away"
kill -9 "$SERVER"; wait "$SERVER" 2>/dev/null || true; SERVER=""
kill -CONT "$C" 2>/dev/null || true
echo "server killed while device C plays"
OUTBOX="$W/c/remote_service/outbox.json"
for _ in $(seq 6000); do grep -q '"score"' "$OUTBOX" 2>/dev/null && break; kill -0 "$C" 2>/dev/null || break; sleep 0.01; done
grep -q '"score"' "$OUTBOX" 2>/dev/null || fail "device C kept no score while the server was away"
start_server
echo "server started again"
status=0; wait "$C" || status=$?; C=""
[ "$status" = 0 ] || fail "device C failed ($status)"
# Whatever the session could not send yet goes at the next start.
if grep -q '"kind"' "$OUTBOX"; then
  "$HEADLESS" --seconds 30 --data-dir "$W/c" --game-service "$URL" >/dev/null 2>>"$W/c.log"
fi
grep -q '"kind"' "$OUTBOX" && fail "device C still keeps posts: $(cat "$OUTBOX")"
sent="$(grep -c 'sent the waiting score' "$W/c.log" || true)"
[ "$sent" = 1 ] || fail "device C sent its kept score $sent times"
kept="$(sed -n 's/.*sent the waiting score \([0-9]*\).*/\1/p' "$W/c.log")"
arrived="$(grep -c "player 3 best $kept\$" "$W/server.log" || true)"
[ "$arrived" = 1 ] || fail "the kept score $kept arrived $arrived times"
best_c="$(best_run "$W/c.txt")"
server_c="$(api c /v1/me | python3 -c 'import json,sys; print(json.load(sys.stdin)["best"])')"
[ "$server_c" = "$best_c" ] || fail "device C's best on the server is $server_c, its runs reached $best_c"
# Nothing more goes at the next start.
posts_before="$(grep -c 'POST /v1/scores' "$W/server.log")"
"$HEADLESS" --seconds 30 --data-dir "$W/c" --game-service "$URL" >/dev/null 2>&1
[ "$(grep -c 'POST /v1/scores' "$W/server.log")" = "$posts_before" ] || fail "a score went again"
echo "device C: kept score $kept arrived once; best $server_c"

if [ "${WEB:-0}" = 1 ]; then
  SERVICE="$URL" PAGE_PORT="$PAGE_PORT" OUT="$OUT" MIN_ROWS=4 node "$ROOT/tests/e2e/web_online.mjs"
fi
echo "service devices: ok"
