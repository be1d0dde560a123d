#!/usr/bin/env bash
# Assembles the web site (web/ plus the Emscripten output) into build/web-site/ and serves it
# on loopback.
#   tools/serve-web.sh [PORT]       assemble, then serve on http://127.0.0.1:PORT (default 8080)
#   tools/serve-web.sh --assemble   assemble only (the browser smoke test does this)
# WEB_BUILD overrides where skyglide.{js,wasm,data} and fonts/ are taken from (default build/web).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WEB_BUILD="${WEB_BUILD:-$ROOT/build/web}"
SITE="$ROOT/build/web-site"

ASSEMBLE_ONLY=0
PORT=8080
case "${1:-}" in
  --assemble) ASSEMBLE_ONLY=1 ;;
  "") ;;
  *[!0-9]*) echo "usage: $0 [PORT] | --assemble" >&2; exit 2 ;;
  *) PORT="$1" ;;
esac

for f in skyglide.js skyglide.wasm skyglide.data; do
  if [ ! -f "$WEB_BUILD/$f" ]; then
    echo "serve-web: $WEB_BUILD/$f is missing; build the web target first" >&2
    exit 1
  fi
done

# Built afresh each time so no file of an older build lingers.
rm -rf "$SITE"
mkdir -p "$SITE"
cp -R "$ROOT/web/." "$SITE/"
cp "$WEB_BUILD/skyglide.js" "$WEB_BUILD/skyglide.wasm" "$WEB_BUILD/skyglide.data" "$SITE/"
# The fonts that download with their language (left out of skyglide.data).
if [ -d "$WEB_BUILD/fonts" ]; then cp -R "$WEB_BUILD/fonts" "$SITE/fonts"; fi
# The music, fetched after the first frame (left out of skyglide.data too).
if [ -d "$WEB_BUILD/late" ]; then cp -R "$WEB_BUILD/late" "$SITE/late"; fi
echo "serve-web: assembled $SITE"

if [ "$ASSEMBLE_ONLY" -eq 1 ]; then exit 0; fi

echo "serve-web: http://127.0.0.1:$PORT/"
# http.server's types come partly from the machine's mime.types; pin the ones the page needs
# (instantiateStreaming insists on application/wasm). no-cache: a rebuild shows on reload.
exec python3 - "$PORT" "$SITE" <<'PY'
import functools
import http.server
import sys

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.html': 'text/html; charset=utf-8',
        '.js': 'text/javascript; charset=utf-8',
        '.wasm': 'application/wasm',
        '.data': 'application/octet-stream',
        '.webmanifest': 'application/manifest+json',
        '.png': 'image/png',
        '.svg': 'image/svg+xml',
        '.json': 'application/json',
        '.ttf': 'font/ttf',
        '.otf': 'font/otf',
    }

    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

# By path, not the working folder, so a re-assembly (rm -rf and copy) while serving is seen.
handler = functools.partial(Handler, directory=sys.argv[2])
server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), handler)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
