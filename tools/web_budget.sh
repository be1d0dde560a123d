#!/usr/bin/env bash
# What the web page downloads, Brotli-compressed as a browser fetches it, against the budgets
# of the first frame. Fails when a first frame passes its budget.
#   tools/web_budget.sh [--report] [WEB_BUILD]    (default build/web; build the web target first)
#     --report   print the table only, never fail (tools/web_size.sh)
# Budgets (KB of 1000 bytes, Brotli): first frame in English <= WEB_BUDGET_FIRST_KB (655: the
# design's 700 less headroom, so growth shows before it reaches it; it measures ~613),
# in any language <= WEB_BUDGET_LANG_KB (1500), all fonts and the music <= WEB_BUDGET_MEDIA_KB (3000).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
REPORT_ONLY=0
if [ "${1:-}" = "--report" ]; then REPORT_ONLY=1; shift; fi
WEB_BUILD="${1:-${WEB_BUILD:-$ROOT/build/web}}"
FIRST_KB="${WEB_BUDGET_FIRST_KB:-655}"
LANG_KB="${WEB_BUDGET_LANG_KB:-1500}"
MEDIA_KB="${WEB_BUDGET_MEDIA_KB:-3000}"
command -v brotli >/dev/null || { echo "web_budget: brotli is missing (tools/setup.sh installs it)" >&2; exit 1; }
for f in skyglide.js skyglide.wasm first.pack stream.pack; do
  [ -f "$WEB_BUILD/$f" ] || { echo "web_budget: $WEB_BUILD/$f is missing; build the web target first" >&2; exit 1; }
done

# Every file is compressed once, all of them side by side up front (Brotli's top quality is slow);
# br then reads the size.
SIZES="$(mktemp -d)"
trap 'rm -rf "$SIZES"' EXIT
key() { printf '%s' "$1" | md5sum | cut -c1-32; }
{ printf '%s\n' "$ROOT/web/index.html" "$ROOT/web/boot.js" "$ROOT/content/Fonts/NotoSans-FirstFrame.ttf"
  find "$WEB_BUILD" -maxdepth 1 -type f \( -name '*.js' -o -name '*.wasm' -o -name '*.pack' \)
  find "$WEB_BUILD/fonts" "$WEB_BUILD/late" -type f 2>/dev/null
} | while IFS= read -r f; do printf '%s\0%s\0' "$f" "$SIZES/$(key "$f")"; done |
  xargs -0 -n 2 -P "$(nproc)" sh -c '[ ! -f "$1" ] || brotli -q 11 -c "$1" | wc -c >"$2"' sh
br() {
  local k
  k="$SIZES/$(key "$1")"
  if [ -f "$k" ]; then cat "$k"
  elif [ -f "$1" ]; then brotli -q 11 -c "$1" | wc -c
  else echo 0; fi
}
raw() { if [ -f "$1" ]; then wc -c <"$1"; else echo 0; fi; }
row() { printf '%-40s %10s %10s\n' "$1" "$2" "$3"; }
kb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1000 }'; }

echo "first frame (before the Play button):"
row file raw brotli
first=0
for f in "$ROOT/web/index.html" "$ROOT/web/boot.js" "$WEB_BUILD/skyglide.js" "$WEB_BUILD/skyglide.wasm" \
         "$WEB_BUILD/first.pack"; do
  b=$(br "$f"); first=$((first + b))
  row "  $(basename "$f")" "$(raw "$f")" "$b"
done

echo "after the first frame:"
later=0
for f in "$WEB_BUILD/stream.pack" "$WEB_BUILD/extra.pack"; do
  b=$(br "$f"); [ "$(basename "$f")" = extra.pack ] || later=$((later + b))
  row "  $(basename "$f")$([ "$(basename "$f")" = extra.pack ] && echo ' (showcase only)')" "$(raw "$f")" "$b"
done
media=0
while IFS= read -r f; do
  b=$(br "$f"); media=$((media + b))
  row "  ${f#"$WEB_BUILD"/}" "$(raw "$f")" "$b"
done < <(find "$WEB_BUILD/fonts" "$WEB_BUILD/late" -type f 2>/dev/null | sort)
# The first frame's cut of the Latin font rides in first.pack; count it with the fonts too.
media=$((media + $(br "$ROOT/content/Fonts/NotoSans-FirstFrame.ttf")))

status=0
check() {  # check LABEL BYTES BUDGET_KB
  local verdict="ok"
  if [ "$2" -gt $(($3 * 1000)) ]; then verdict="OVER BUDGET"; status=1; fi
  printf '%-40s %10s KB  (budget %s KB) %s\n' "$1" "$(kb "$2")" "$3" "$verdict"
}
echo
echo "first frame per language (page, script, wasm, first.pack, the language's font and texts;"
echo "Russian and the other Latin-letter languages wait for the whole Latin font):"
for lang in en:-:- ja:NotoSansCJK-JP:Jpn ko:NotoSansCJK-KR:Kor zh-Hans:NotoSansCJK-SC:Chn_Ga \
            zh-Hant:NotoSansCJK-TC:Chn_Bu th:NotoSansThai:Thi ar:NotoSansArabic:Ara ru:NotoSans-Regular:Rus; do
  IFS=: read -r name font column <<<"$lang"
  extra=0
  if [ "$font" != - ]; then
    f=$(find "$WEB_BUILD/fonts" -name "$font*" 2>/dev/null | head -1)
    extra=$(br "${f:-/nonexistent}")
  fi
  # Languages other than English fetch their column of the text table (late/DataTable/).
  if [ "$column" != - ]; then extra=$((extra + $(br "$WEB_BUILD/late/DataTable/LT_GameText.$column.csv"))); fi
  if [ "$name" = en ]; then check "  en" "$first" "$FIRST_KB"
  else check "  $name" "$((first + extra))" "$LANG_KB"; fi
done
check "all fonts and the music" "$media" "$MEDIA_KB"
printf '%-40s %10s KB\n' "later content (stream.pack)" "$(kb "$later")"

if [ "$REPORT_ONLY" -eq 1 ]; then exit 0; fi
if [ "$status" -ne 0 ]; then echo "web_budget: a first frame is over its budget" >&2; fi
exit "$status"
