#!/usr/bin/env bash
# Sets up a Debian 12 machine for building and testing Skyglide.
#   - installs the Debian packages the build and the tests need (apt)
#   - installs the browser test driver (npm, pinned by tests/e2e/package-lock.json)
#   - builds the web dependencies from their Debian source packages with Emscripten
#     into ~/.cache/skyglide/web/<package>-<version>[-<recipe>] (override with SKYGLIDE_CACHE)
# Idempotent: with everything in place it only checks and returns.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE="${SKYGLIDE_CACHE:-$HOME/.cache/skyglide}"
JOBS="${SKYGLIDE_JOBS:-$(nproc)}"

log() { printf '[setup] %s\n' "$*"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # build
  cmake ninja-build g++ clang lld pkg-config dpkg-dev python3
  libsdl2-dev libbullet-dev libfreetype-dev libharfbuzz-dev libfribidi-dev libmbedtls-dev
  libgif-dev nlohmann-json3-dev libglm-dev libstb-dev libcurl4-openssl-dev libgles-dev libegl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev openssl
  xvfb xauth xdotool x11-apps libgl1-mesa-dri libegl-mesa0 libgles2 chromium nodejs
  # fonts subset at build time
  fonts-noto-core fonts-noto-cjk fonttools
  # icons (tools/gen_icons.py)
  python3-numpy
  # a real OGG for the audio decoder test
  vorbis-tools
  # the online game service: HTTP, storage engines, and PostgreSQL 15 for its tests
  libcpp-httplib-dev libsqlite3-dev libpq-dev libssl-dev postgresql-15
  # web (brotli: tools/web_size.sh measures the download)
  emscripten brotli
  # web: the sky maps ship as JPEG (tools/web_pack.py); the page's second engine
  libjpeg-turbo-progs firefox-esr
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  # npm may come from Debian or with a nodesource nodejs; only ask apt when it is absent.
  if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
  if [ "${#missing[@]}" -eq 0 ]; then
    log "Debian packages: all present"
    return
  fi
  log "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_npm() {
  local dir="$ROOT/tests/e2e"
  if [ -d "$dir/node_modules/playwright-core" ]; then
    log "npm test driver: present"
    return
  fi
  log "npm ci in tests/e2e"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
}

# --- web dependencies -------------------------------------------------------

APT_DIR="$CACHE/apt"
SRC_DIR="$CACHE/src"
WEB_DIR="$CACHE/web"
# Named for the recipe set, so a build tree of an older recipe keeps reading its own list.
DEPS_FILE="$CACHE/web-deps-oz4.cmake"

source_version() {
  # Source version of the installed -dev package, so that web and native use the same code.
  dpkg-query -W -f='${source:Version}' "$1"
}

apt_private() {
  mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/sources.d"
  if [ ! -f "$APT_DIR/sources.d/debian-src.sources" ]; then
    cat >"$APT_DIR/sources.d/debian-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  APT_OPTS=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$APT_DIR/sources.d"
            -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache"
            -o Debug::NoLocking=1)
  # apt drops to its own user when root; that user cannot write our cache.
  if [ "$(id -u)" -eq 0 ]; then APT_OPTS+=(-o APT::Sandbox::User=root); fi
  if [ -z "${APT_UPDATED:-}" ]; then
    mkdir -p "$APT_DIR/cache/archives/partial"
    apt-get "${APT_OPTS[@]}" update -qq
    APT_UPDATED=1
  fi
}

# fetch_source <source package> <version>: unpacks into $SRC_DIR/<pkg>-<version>/ and prints that path
fetch_source() {
  local pkg="$1" ver="$2" dest="$SRC_DIR/$1-$2"
  if [ ! -f "$dest/.unpacked" ]; then
    apt_private >&2
    rm -rf "$dest" && mkdir -p "$dest"
    (cd "$dest" && apt-get "${APT_OPTS[@]}" source -qq --download-only "$pkg=$ver" >&2 &&
      dpkg-source --no-check -x ./*.dsc tree >&2)
    touch "$dest/.unpacked"
  fi
  echo "$dest/tree"
}

# The page's first download is mostly code: Bullet, FreeType and HarfBuzz are built for
# size (-Oz) with only what the game calls. These builds sit in their own cache folders
# (<package>-<version>-oz), apart from the earlier -O2 ones. The page needs no SDL (it draws
# on its canvas through the browser's own events: src/platform/web_backend.cpp).
OZ_FLAGS="-Oz -DNDEBUG"

build_bullet() {
  local src="$1" out="$2"
  emcmake cmake -S "$src" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_CXX_FLAGS_MINSIZEREL="$OZ_FLAGS" -DCMAKE_C_FLAGS_MINSIZEREL="$OZ_FLAGS" \
    -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=OFF -DBUILD_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF >/dev/null
  cmake --build "$out/build" -j"$JOBS" --target BulletDynamics BulletCollision LinearMath >/dev/null
  mkdir -p "$out/lib" "$out/include/bullet"
  find "$out/build" -name 'lib*.a' -exec cp {} "$out/lib/" \;
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$out/include/bullet/" \;)
}

# FreeType with the TrueType and CFF drivers only (the Noto fonts are one or the other), no
# hinting (glyphs load with FT_LOAD_NO_HINTING), no compressed or bitmap fonts, no glyph-name
# tables. Compiled file by file: its modules are single-file units.
FT_OFF=(FT_CONFIG_OPTION_ENVIRONMENT_PROPERTIES FT_CONFIG_OPTION_SUBPIXEL_RENDERING
  FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_POSTSCRIPT_NAMES
  FT_CONFIG_OPTION_ADOBE_GLYPH_LIST FT_CONFIG_OPTION_MAC_FONTS
  FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG
  TT_CONFIG_OPTION_EMBEDDED_BITMAPS TT_CONFIG_OPTION_COLOR_LAYERS TT_CONFIG_OPTION_POSTSCRIPT_NAMES
  TT_CONFIG_OPTION_SFNT_NAMES TT_CONFIG_CMAP_FORMAT_2 TT_CONFIG_CMAP_FORMAT_8 TT_CONFIG_CMAP_FORMAT_10
  TT_CONFIG_CMAP_FORMAT_13 TT_CONFIG_OPTION_BYTECODE_INTERPRETER TT_CONFIG_OPTION_SUBPIXEL_HINTING
  TT_CONFIG_OPTION_GX_VAR_SUPPORT TT_CONFIG_OPTION_BDF AF_CONFIG_OPTION_CJK AF_CONFIG_OPTION_INDIC)

build_freetype() {
  local src="$1" out="$2" inc="$2/include/freetype2"
  mkdir -p "$out/build" "$out/lib" "$inc"
  cp -R "$src/include/." "$inc/"
  local opt="$inc/freetype/config/ftoption.h" name
  for name in "${FT_OFF[@]}"; do
    sed -i -E "s|^#define +$name\\b.*|/* $name: off for the web */|" "$opt"
  done
  cat >"$inc/freetype/config/ftmodule.h" <<'EOF'
/* The web build's modules (tools/setup.sh). */
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF
  local objs=() f o
  for f in base/ftsystem base/ftinit base/ftdebug base/ftbase base/ftbitmap base/ftglyph \
           sfnt/sfnt truetype/truetype cff/cff psaux/psaux psnames/psnames smooth/smooth; do
    o="$out/build/${f//\//_}.o"
    emcc $OZ_FLAGS -DFT2_BUILD_LIBRARY -I"$inc" -c "$src/src/$f.c" -o "$o"
    objs+=("$o")
  done
  emar rcs "$out/lib/libfreetype.a" "${objs[@]}"
  # Only the public headers go with the library.
  rm -rf "$inc/freetype/internal"
}

build_harfbuzz() {
  local src="$1" out="$2" unit="$1/src/harfbuzz.cc"
  mkdir -p "$out/build" "$out/lib" "$out/include/harfbuzz"
  if [ -n "${HB_GAME_SHAPERS:-}" ]; then
    # Only the shapers of the game's scripts (Arabic, Thai, Hangul, Hebrew and the default):
    # the Indic, Khmer, Myanmar and universal shapers and their tables leave the page
    # (~15 KB Brotli). Their scripts go to the default shaper, as with a font without them.
    cp -a "$src/src" "$out/build/src"
    sed -i -E 's/return &_hb_ot_shaper_(use|indic|khmer|myanmar|myanmar_zawgyi);/return \&_hb_ot_shaper_default;/' \
      "$out/build/src/hb-ot-shaper.hh"
    if grep -Eq 'return &_hb_ot_shaper_(use|indic|khmer|myanmar)' "$out/build/src/hb-ot-shaper.hh"; then
      echo "setup: HarfBuzz's shaper choice is not where expected (src/hb-ot-shaper.hh)" >&2
      return 1
    fi
    unit="$out/build/src/harfbuzz.cc"
  fi
  # HB_LEAN and HB_MINI leave out what plain shaping of the game's texts never uses.
  em++ $OZ_FLAGS -std=c++17 -DHB_NO_MT -DHB_LEAN -DHB_MINI -fno-exceptions -fno-rtti \
    -c "$unit" -o "$out/build/harfbuzz.o"
  emar rcs "$out/lib/libharfbuzz.a" "$out/build/harfbuzz.o"
  cp "$src"/src/hb.h "$src"/src/hb-*.h "$out/include/harfbuzz/"
}

# The page links everything at once (link-time optimisation): these builds are LLVM bitcode,
# optimised together with the game's code. Bullet also drops the virtual functions nothing
# calls (debug drawing, serialisation): code that calls into it must be built the same way,
# which only the page's own link is (CMakeLists.txt); the unit tests use the plain builds.
LTO_FLAGS="-flto"
VFE_FLAGS="-flto -fwhole-program-vtables -fvirtual-function-elimination -fvisibility=hidden"
build_bullet_lto() { OZ_FLAGS="$OZ_FLAGS $VFE_FLAGS" build_bullet "$@"; }
build_freetype_lto() { OZ_FLAGS="$OZ_FLAGS $LTO_FLAGS" build_freetype "$@"; }
# The page's build also keeps only the game's shapers; the unit tests' build keeps them all.
build_harfbuzz_lto() { OZ_FLAGS="$OZ_FLAGS $LTO_FLAGS" HB_GAME_SHAPERS=1 build_harfbuzz "$@"; }

build_fribidi() {
  local src="$1" out="$2"
  # The autotools outputs ship pre-generated; stop make from trying to regenerate them.
  local noregen=(ACLOCAL=: AUTOCONF=: AUTOMAKE=: AUTOHEADER=:)
  rm -rf "$out/build" && cp -a "$src" "$out/build"
  (cd "$out/build" &&
    emconfigure ./configure --host=wasm32 --disable-shared --enable-static --prefix="$out" >/dev/null &&
    emmake make -C lib -j"$JOBS" "${noregen[@]}" >/dev/null &&
    emmake make -C lib install "${noregen[@]}" >/dev/null)
}

build_mbedtls() {
  local src="$1" out="$2"
  emcmake cmake -S "$src" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" -DENABLE_PROGRAMS=OFF -DENABLE_TESTING=OFF \
    -DUSE_SHARED_MBEDTLS_LIBRARY=OFF -DUSE_STATIC_MBEDTLS_LIBRARY=ON >/dev/null
  cmake --build "$out/build" -j"$JOBS" --target mbedcrypto >/dev/null
  mkdir -p "$out/lib" "$out/include"
  cp "$out/build/library/libmbedcrypto.a" "$out/lib/"
  cp -r "$src/include/mbedtls" "$out/include/"
  [ -d "$src/include/psa" ] && cp -r "$src/include/psa" "$out/include/"
}

build_giflib() {
  local src="$1" out="$2"
  mkdir -p "$out/build" "$out/lib" "$out/include"
  local objs=()
  for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray; do
    emcc -O2 -c "$src/$f.c" -o "$out/build/$f.o"
    objs+=("$out/build/$f.o")
  done
  emar rcs "$out/lib/libgif.a" "${objs[@]}"
  cp "$src/gif_lib.h" "$out/include/"
}

# web_dep <source package> <installed binary package> <builder> [recipe]
# The recipe names how it was built: a changed recipe gets a new folder, never overwrites one.
web_dep() {
  local pkg="$1" bin="$2" builder="$3" variant="${4:-}" ver out
  ver="$(source_version "$bin")"
  out="$WEB_DIR/$pkg-$ver${variant:+-$variant}"
  if [ -f "$out/.built" ]; then
    return
  fi
  log "building $pkg $ver${variant:+ ($variant)} for the web"
  local src
  src="$(fetch_source "$pkg" "$ver")"
  rm -rf "$out" && mkdir -p "$out"
  "$builder" "$src" "$out"
  rm -rf "$out/build"
  touch "$out/.built"
}

build_web_deps() {
  export NODE_PATH=/usr/share/nodejs
  mkdir -p "$WEB_DIR" "$SRC_DIR"
  web_dep bullet libbullet-dev build_bullet oz
  web_dep freetype libfreetype-dev build_freetype oz
  web_dep harfbuzz libharfbuzz-dev build_harfbuzz oz
  web_dep bullet libbullet-dev build_bullet_lto oz-lto-vfe
  web_dep freetype libfreetype-dev build_freetype_lto oz-lto
  web_dep harfbuzz libharfbuzz-dev build_harfbuzz_lto oz-lto-shapers
  web_dep fribidi libfribidi-dev build_fribidi
  web_dep mbedtls libmbedtls-dev build_mbedtls
  web_dep giflib libgif-dev build_giflib
  # One file that the web CMake preset reads to find every dependency.
  {
    echo "# generated by tools/setup.sh"
    for dep in bullet:libbullet-dev:BULLET:-oz freetype:libfreetype-dev:FREETYPE:-oz \
                harfbuzz:libharfbuzz-dev:HARFBUZZ:-oz bullet:libbullet-dev:BULLET_LTO:-oz-lto-vfe \
                freetype:libfreetype-dev:FREETYPE_LTO:-oz-lto harfbuzz:libharfbuzz-dev:HARFBUZZ_LTO:-oz-lto-shapers \
                fribidi:libfribidi-dev:FRIBIDI: mbedtls:libmbedtls-dev:MBEDTLS: giflib:libgif-dev:GIFLIB:; do
      IFS=: read -r pkg bin var variant <<<"$dep"
      echo "set(SKYGLIDE_WEB_${var} \"$WEB_DIR/$pkg-$(source_version "$bin")$variant\")"
    done
  } >"$DEPS_FILE.tmp"
  mv "$DEPS_FILE.tmp" "$DEPS_FILE"
  log "web dependencies: ready ($DEPS_FILE)"
}

case "${1:-all}" in
  packages) install_packages ;;
  web) build_web_deps ;;
  npm) install_npm ;;
  all) install_packages; install_npm; build_web_deps ;;
  *) echo "usage: tools/setup.sh [all|packages|npm|web]" >&2; exit 2 ;;
esac
