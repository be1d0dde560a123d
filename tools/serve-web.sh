#!/usr/bin/env bash
# Assembles the web site (web/ plus the Emscripten output) into build/web-site/ and serves it
# on loopback.
#   tools/serve-web.sh [PORT]       assemble, then serve on http://127.0.0.1:PORT (default 8080)
#   tools/serve-web.sh --assemble   assemble only (the browser smoke test does this)
# WEB_BUILD overrides where skyglide.{js,wasm}, the content packages, fonts/ and late/ are taken
# from (default build/web).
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

for f in skyglide.js skyglide.wasm first.pack stream.pack extra.pack; do
  if [ ! -f "$WEB_BUILD/$f" ]; then
    echo "serve-web: $WEB_BUILD/$f is missing; build the web target first" >&2
    exit 1
  fi
done

# Built afresh each time so no file of an older build lingers.
rm -rf "$SITE"
mkdir -p "$SITE"
cp -R "$ROOT/web/." "$SITE/"
cp "$WEB_BUILD/skyglide.js" "$WEB_BUILD/skyglide.wasm" "$WEB_BUILD"/*.pack "$SITE/"
# The fonts that download with their language, the music fetched when it plays (web/packages.txt).
if [ -d "$WEB_BUILD/fonts" ]; then cp -R "$WEB_BUILD/fonts" "$SITE/fonts"; fi
if [ -d "$WEB_BUILD/late" ]; then cp -R "$WEB_BUILD/late" "$SITE/late"; fi
# The build's version: every file is asked for with it, and the offline copy is kept under it.
# SKYGLIDE_VERSION overrides it (the update test serves two versions of one build).
VERSION="${SKYGLIDE_VERSION:-$(cd "$SITE" && find . -type f ! -name '*.html' ! -name 'sw.js' ! -name 'boot.js' -print0 |
  sort -z | xargs -0 cat | cat - "$ROOT/web/boot.js" "$ROOT/web/index.html" "$ROOT/web/sw.js" | sha256sum | cut -c1-12)}"
sed -i "s/__SKYGLIDE_VERSION__/$VERSION/g" "$SITE/index.html" "$SITE/boot.js" "$SITE/sw.js"
echo "serve-web: assembled $SITE (version $VERSION)"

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
        '.pack': 'application/octet-stream',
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
