#!/usr/bin/env bash
# The service's load test on both engines: a server on the loopback, then
# service_load's simulated players against it.
#   bench/service_load.sh [PLAYERS] [SECONDS] [BUILD_DIR]    (defaults 50, 10, build/desktop-release)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PLAYERS="${1:-50}"
SECONDS_="${2:-10}"
BUILD="${3:-$ROOT/build/desktop-release}"
PORT="${SKYGLIDE_SERVICE_PORT:-8163}"
PG_PORT="${SKYGLIDE_PG_PORT:-8166}"
work="$(mktemp -d)"
pg_dir=""
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  if [ -n "$pg_dir" ]; then "$ROOT/tools/pg_scratch.sh" stop "$pg_dir"; fi
  rm -rf "$work"
}
trap cleanup EXIT

run() {
  local engine="$1" db="$2"
  "$BUILD/skyglide-service" --db "$db" --port "$PORT" --threads "${SKYGLIDE_SERVICE_THREADS:-64}" \
    --rate-address 0 --rate-token 0 --rate-create 0 2>"$work/$engine.log" &
  server=$!
  for _ in $(seq 100); do curl -sf "http://127.0.0.1:$PORT/v1/health" >/dev/null && break; sleep 0.05; done
  echo "-- $engine"
  "$BUILD/service_load" --port "$PORT" --players "$PLAYERS" --seconds "$SECONDS_"
  kill "$server"; wait "$server" || true; server=""
}

run sqlite "sqlite:$work/load.db"
out="$("$ROOT/tools/pg_scratch.sh" start "$PG_PORT")"
pg_dir="$(echo "$out" | head -n 1)"
run postgresql "$(echo "$out" | tail -n 1)"
