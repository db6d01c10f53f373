#!/usr/bin/env bash
# Builds the suite for the web browser into build-web/site/ (index.html, the service worker sw.js,
# and the program voltwise.HASH.js/.wasm/.data, loader, style, manifest and icons, each named by
# its contents; see README.md for hosting it). A native build (build-webhost) comes first:
# it makes the font table the browser build compiles in, the key numbers it bundles, and the
# headless runner the browser test compares against.
#   tools/web/build.sh            both builds
#   serve:  python3 -m http.server -d build-web/site 8000   then open http://localhost:8000/
#           (from the site folder itself: python3 -m http.server -d . 8000)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
host=${VOLTWISE_WEB_HOST_BUILD:-$root/build-webhost}
web=${VOLTWISE_WEB_BUILD:-$root/build-web}
jobs=${JOBS:-2}

# Debian's emscripten runs offline with Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

if ! command -v emcmake >/dev/null; then
  echo "build.sh: emcmake is missing: install the Debian package emscripten" >&2
  exit 1
fi

cmake -S "$root" -B "$host" -G Ninja -DVOLTWISE_WINDOW=OFF -DVOLTWISE_TESTS=OFF -DVOLTWISE_BENCH=OFF
cmake --build "$host" -j "$jobs" --target voltwise-headless default_handoff voltwise_web_constants

emcmake cmake -S "$root" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVOLTWISE_FONT_CPP="$host/generated/font_cp437.cpp"
cmake --build "$web" -j "$jobs"
echo "The site is in $web/site: serve it with  python3 -m http.server -d $web/site 8000"
