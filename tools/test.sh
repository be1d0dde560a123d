#!/usr/bin/env bash
# Sets the machine up (tools/setup.sh), builds every target and runs every test:
# unit and headless tests natively and under the sanitizers, the desktop window
# under Xvfb, and the web page in headless Chromium.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
export NODE_PATH=/usr/share/nodejs
JOBS="$(nproc)"
# CI compiles a batch of sources per compiler run (CMake's unity build), so the heavy headers are
# read a few dozen times instead of a few hundred; the presets themselves build file by file.
# SKYGLIDE_UNITY=OFF builds file by file here too. The tests' own sources are compiled without
# optimisation (the code under test keeps its build type's), and the unit tests run as one shard
# per core.
UNITY=(-DCMAKE_UNITY_BUILD="${SKYGLIDE_UNITY:-ON}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
TESTS=(-DSKYGLIDE_TEST_SHARDS="$JOBS" -DSKYGLIDE_TEST_CODE_OPT=-O0)

# timed CMD...: runs CMD and logs how long it took (the slow steps are found from CI's log).
timed() {
  local t0="${EPOCHREALTIME/./}" name="$*" us
  "$@"
  us=$((${EPOCHREALTIME/./} - t0))
  printf '[time] %d.%d s: %s %s\n' $((us / 1000000)) $((us / 100000 % 10)) "${name#node tests/e2e/}" "${QUERY:-}"
}
step() { printf '\n== %s (%d min %02d s in)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }
# ctest keeps the runners' own output in its log; show their closing lines.
closing() { grep -hE '^\[==========\]|^\[  PASSED  \]|^\[  FAILED  \]|^headless: ' "$1/Testing/Temporary/LastTest.log" || true; }

step "set-up"
bash tools/setup.sh

step "content: subset fonts cover the texts; generated content is up to date"
/usr/bin/python3 tools/fonts/subset_fonts.py --check
for gen in gen_main_scene gen_avatars gen_track gen_gems gen_sounds gen_shop_ui gen_avatar_icons gen_house_ads gen_environment \
  gen_cross_promotion gen_debug_canvas gen_icons gen_ui_screens; do
  /usr/bin/python3 "tools/$gen.py" --check
done
python3 tools/gen_service_screens.py --check
python3 tools/gen_service_sprites.py --check

step "desktop and headless (release): build and test"
cmake --preset desktop-release "${UNITY[@]}" "${TESTS[@]}" >/dev/null
cmake --build --preset desktop-release -j "$JOBS"
ctest --preset desktop-release -j "$JOBS"
closing build/desktop-release
# The online service through real HTTP, on SQLite and on a throwaway PostgreSQL cluster.
bash tools/service_test.sh build/desktop-release
# The game service used with the mouse in the window, in English and Korean; screenshots in
# build/desktop-release/e2e/ to be looked at.
bash tests/e2e/window_service.sh build/desktop-release/skyglide build/desktop-release/e2e en ko

step "sanitizers (address, undefined): build and test"
cmake --preset asan "${UNITY[@]}" "${TESTS[@]}" >/dev/null
cmake --build --preset asan -j "$JOBS" --target unit_tests skyglide-headless save_crash_test \
  fuzz_tables fuzz_save_stream fuzz_save_json fuzz_service_api service_tests skyglide-service
ctest --preset asan -j "$JOBS"
closing build/asan
bash tools/service_test.sh build/asan
# A short run of each fuzz target from its seed corpus; SKYGLIDE_FUZZ_SECONDS=600 for a long one.
# New inputs go to a scratch folder so the seed corpus in the tree stays as committed.
FUZZ_SECONDS="${SKYGLIDE_FUZZ_SECONDS:-10}"
for target in fuzz_tables fuzz_save_stream fuzz_save_json fuzz_service_api; do
  scratch="$(mktemp -d)"
  status=0
  build/asan/"$target" -max_total_time="$FUZZ_SECONDS" -artifact_prefix="build/asan/$target-" \
    "$scratch" "tests/fuzz/corpus/$target" >"$scratch.log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch.log" | sed "s/^/$target: /" || true
  if [ "$status" != 0 ]; then
    tail -n 60 "$scratch.log"
    echo "fuzz target $target failed; the input is under build/asan/$target-*"
    exit 1
  fi
  rm -rf "$scratch" "$scratch.log"
done

step "web: build and browser test"
cmake --preset web "${UNITY[@]}" >/dev/null
cmake --build --preset web -j "$JOBS"
# The first frame's download against its budget (web/packages.txt decides what is in it).
timed bash tools/web_budget.sh
timed node tests/e2e/web_smoke.mjs
SITE="$ROOT/build/web-site" timed node tests/e2e/web_input.mjs
# The page tests that take the least of the machine run beside the others, as a second lane:
# most of a page test's time is waiting on the game's own clock. The lane serves on the next
# port (SG_PORT or E2E_PORT + 1, when one is given); its output is shown when it ends.
second_lane() {
  # Two headless devices, a server restart and the page against one online service.
  WEB=1 SITE="$ROOT/build/web-site" timed bash tests/e2e/service_devices.sh build/desktop-release build/e2e
  # The showcase in the browser; the screenshot stays in build/e2e/ to be looked at.
  SITE="$ROOT/build/web-site" QUERY="scene=Scenes/Showcase" SCREENSHOT="$ROOT/build/e2e/showcase-web.png" \
    CONTEXT_LOSS=1 timed node tests/e2e/web_smoke.mjs
  # The title in Japanese (its font downloads with the language), to be looked at.
  SITE="$ROOT/build/web-site" QUERY="lang=ja" SCREENSHOT="$ROOT/build/e2e/web-ja.png" timed node tests/e2e/web_smoke.mjs
  # The phone checklist: manifest, audio at the first touch, back gesture, hidden page, storage.
  SITE="$ROOT/build/web-site" timed node tests/e2e/web_phone.mjs
  # The offline copy: plays offline, a new build replaces it unmixed.
  SITE="$ROOT/build/web-site" timed node tests/e2e/web_offline.mjs
  # A second engine: Firefox ESR under Xvfb starts a run (skipped without firefox-esr).
  SITE="$ROOT/build/web-site" timed node tests/e2e/web_firefox.mjs
  # The title, the shop and a run before the later content has come (held back), in English and
  # Japanese; screenshots in build/e2e/.
  SITE="$ROOT/build/web-site" OUT="$ROOT/build/e2e" timed node tests/e2e/web_stream.mjs
  SITE="$ROOT/build/web-site" OUT="$ROOT/build/e2e" TEST_LANG=ja timed node tests/e2e/web_stream.mjs
}
base_port="${SG_PORT:-${E2E_PORT:-}}"
lane_log="$(mktemp)"
( [ -z "$base_port" ] || export SG_PORT=$((base_port + 1)) E2E_PORT=$((base_port + 1)); second_lane ) >"$lane_log" 2>&1 &
lane_pid=$!
# A whole run played with touches; its screenshots stay in build/e2e/ to be looked at.
SITE="$ROOT/build/web-site" OUT="$ROOT/build/e2e" timed node tests/e2e/web_run.mjs
# Every screen in turn with touches, in Thai on a small phone; screenshots in build/e2e/screens/.
SITE="$ROOT/build/web-site" OUT="$ROOT/build/e2e/screens" LANGS=th SIZES=360x640 timed node tests/e2e/web_screens.mjs
# The first challenge played with touches, the shop's unlock, a swipe between pages, a reload.
SITE="$ROOT/build/web-site" OUT="$ROOT/build/e2e" timed node tests/e2e/web_shop.mjs
# The house ads with touches: the continue video, the title's video offer, the interstitial.
SITE="$ROOT/build/web-site" OUT="$ROOT/build/e2e" timed node tests/e2e/web_ads.mjs
# The start-up bar, three avatars (one a silhouette) and a run with gems, to be looked at.
SITE="$ROOT/build/web-site" OUT="$ROOT/build/e2e" timed node tests/e2e/web_shots.mjs
# The game service with touches, in English and Korean, and its files surviving a reload.
SITE="$ROOT/build/web-site" OUT="$ROOT/build/e2e" timed node tests/e2e/web_service.mjs en ko
lane_status=0
wait "$lane_pid" || lane_status=$?
sed 's/^/[second lane] /' "$lane_log"
rm -f "$lane_log"
[ "$lane_status" = 0 ] || { echo "a page test of the second lane failed"; exit 1; }
# Alone, so that its tries are not shared with another page.
# A page killed while it saves loads the old or the new record.
SITE="$ROOT/build/web-site" KILL_SECONDS="${SKYGLIDE_KILL_SECONDS:-90}" timed node tests/e2e/web_kill.mjs

step "unit tests in WebAssembly (node)"
cmake --preset web-tests "${UNITY[@]}" -DSKYGLIDE_TEST_CODE_OPT=-O0 >/dev/null
cmake --build --preset web-tests -j "$JOBS"
# Node's own fetch cannot read a local wasm path; the runtime then reads the file directly.
# One shard per core, side by side, each with its own scratch folder (every shard has the same
# process id); a failing shard's whole output is shown.
pids=()
scratch=()
for ((shard = 0; shard < JOBS; shard++)); do
  scratch+=("$(mktemp -d)")
  (cd build/web-tests && GTEST_TOTAL_SHARDS="$JOBS" GTEST_SHARD_INDEX="$shard" TMPDIR="${scratch[$shard]}" \
    SKYGLIDE_CONTENT="$ROOT/content" node --no-experimental-fetch unit_tests.js --gtest_brief=1 >"shard-$shard.log" 2>&1) &
  pids+=("$!")
done
failed=0
for ((shard = 0; shard < JOBS; shard++)); do
  if ! wait "${pids[$shard]}"; then
    cat "build/web-tests/shard-$shard.log"
    failed=1
  fi
  grep -hE '^\[==========\]|^\[  PASSED  \]|^\[  FAILED  \]' "build/web-tests/shard-$shard.log" | sed "s/^/shard $shard: /" || true
  rm -rf "${scratch[$shard]}"
done
[ "$failed" = 0 ] || { echo "unit tests in WebAssembly failed"; exit 1; }

step "all tests passed"
