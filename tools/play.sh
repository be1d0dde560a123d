#!/usr/bin/env bash
# Sets the machine up, builds the game and starts it:
#   tools/play.sh [game arguments]   the desktop window
#   tools/play.sh --web [PORT]       the web page, served on http://127.0.0.1:PORT
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
export NODE_PATH=/usr/share/nodejs

bash tools/setup.sh
if [ "${1:-}" = "--web" ]; then
  shift
  cmake --preset web >/dev/null
  cmake --build --preset web
  exec bash tools/serve-web.sh "${1:-8080}"
fi
cmake --preset desktop-release >/dev/null
cmake --build --preset desktop-release --target skyglide skyglide-headless
exec build/desktop-release/skyglide --content "$ROOT/content" "$@"
