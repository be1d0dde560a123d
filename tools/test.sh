#!/usr/bin/env bash
# Sets the machine up (tools/setup.sh), builds every target and runs every test:
# unit and headless tests natively and under the sanitizers, the desktop window
# under Xvfb, and the web page in headless Chromium.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
export NODE_PATH=/usr/share/nodejs
JOBS="$(nproc)"

step() { printf '\n== %s\n' "$*"; }
# ctest keeps the runners' own output in its log; show their closing lines.
closing() { grep -hE '^\[==========\]|^\[  PASSED  \]|^\[  FAILED  \]|^headless: ' "$1/Testing/Temporary/LastTest.log" || true; }

step "set-up"
bash tools/setup.sh

step "desktop and headless (release): build and test"
cmake --preset desktop-release >/dev/null
cmake --build --preset desktop-release -j "$JOBS"
ctest --preset desktop-release -j "$JOBS"
closing build/desktop-release

step "sanitizers (address, undefined): build and test"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$JOBS" --target unit_tests skyglide-headless
ctest --preset asan -j "$JOBS"
closing build/asan

step "web: build and browser test"
cmake --preset web >/dev/null
cmake --build --preset web -j "$JOBS"
node tests/e2e/web_smoke.mjs

step "all tests passed"
