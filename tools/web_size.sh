#!/usr/bin/env bash
# Download sizes of the web build, as a browser fetches them Brotli-compressed.
#   tools/web_size.sh [WEB_BUILD]    (default build/web; build the web target first)
# Prints each file, then the first frame in English (page + js + wasm + data), in Japanese
# (that plus its font) and all the fonts that download later.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WEB_BUILD="${1:-${WEB_BUILD:-$ROOT/build/web}}"
command -v brotli >/dev/null || { echo "web_size: brotli is missing (tools/setup.sh installs it)" >&2; exit 1; }

br() { brotli -q 11 -c "$1" | wc -c; }
raw() { wc -c <"$1"; }
row() { printf '%-34s %10s %10s\n' "$1" "$2" "$3"; }

for f in skyglide.js skyglide.wasm skyglide.data; do
  [ -f "$WEB_BUILD/$f" ] || { echo "web_size: $WEB_BUILD/$f is missing; build the web target first" >&2; exit 1; }
done

row file raw brotli
total_page=0
for f in "$ROOT/web/index.html" "$ROOT/web/boot.js" "$WEB_BUILD/skyglide.js" "$WEB_BUILD/skyglide.wasm" \
         "$WEB_BUILD/skyglide.data"; do
  b=$(br "$f")
  total_page=$((total_page + b))
  row "$(basename "$f")" "$(raw "$f")" "$b"
done

fonts_total=0
jp=0
for f in "$WEB_BUILD"/fonts/*; do
  [ -f "$f" ] || continue
  b=$(br "$f")
  fonts_total=$((fonts_total + b))
  case "$(basename "$f")" in *CJK-JP*) jp=$b ;; esac
  row "fonts/$(basename "$f")" "$(raw "$f")" "$b"
done
# The Latin font rides in skyglide.data; count it with the others too.
latin="$ROOT/content/Fonts/NotoSans-Regular.ttf"
latin_b=0
if [ -f "$latin" ]; then latin_b=$(br "$latin"); fi

late_total=0
while IFS= read -r f; do
  b=$(br "$f")
  late_total=$((late_total + b))
  row "${f#"$WEB_BUILD"/}" "$(raw "$f")" "$b"
done < <(find "$WEB_BUILD/late" -type f 2>/dev/null | sort)

echo
row "first frame, English" "" "$total_page"
row "first frame, Japanese (+JP font)" "" "$((total_page + jp))"
row "all fonts (incl. Latin in .data)" "" "$((fonts_total + latin_b))"
row "music (after the first frame)" "" "$late_total"
row "all fonts and the music" "" "$((fonts_total + latin_b + late_total))"
