#!/usr/bin/env bash
# The online service's tests through real HTTP, on SQLite and then on a
# throwaway PostgreSQL 15 cluster started and stopped here.
#   tools/service_test.sh [BUILD_DIR]      (default build/desktop-release)
# SKYGLIDE_SERVICE_PORT (default 8161) and SKYGLIDE_PG_PORT (default 8165) pick the ports.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build/desktop-release}"
export SKYGLIDE_SERVICE_PORT="${SKYGLIDE_SERVICE_PORT:-8161}"
PG_PORT="${SKYGLIDE_PG_PORT:-8165}"

echo "-- service tests on sqlite"
SKYGLIDE_SERVICE_DB=sqlite "$BUILD/service_tests" --gtest_brief=1

echo "-- service tests on postgresql"
out="$("$ROOT/tools/pg_scratch.sh" start "$PG_PORT")"
PG_DIR="$(echo "$out" | head -n 1)"
PG_URL="$(echo "$out" | tail -n 1)"
trap '"$ROOT/tools/pg_scratch.sh" stop "$PG_DIR"' EXIT
SKYGLIDE_SERVICE_DB="$PG_URL" SKYGLIDE_PG_DIR="$PG_DIR" "$BUILD/service_tests" --gtest_brief=1
