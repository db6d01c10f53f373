#!/usr/bin/env bash
# The browser tests under ctest: builds the site with emscripten next to the native build, then
# runs the tests in headless Chromium.
#   run.sh SOURCE_DIR NATIVE_BUILD_DIR build    the site (NATIVE_BUILD_DIR/web/site)
#   run.sh SOURCE_DIR NATIVE_BUILD_DIR pixels [SCALER]
#                                               e2e.mjs: the pages against the native headless runner,
#                                               the canvas against SCALER's picture (web_scaled_picture)
#   run.sh SOURCE_DIR NATIVE_BUILD_DIR app      app.mjs: offline, updates, failures, policy, storage
# Without a third argument: build, then pixels. Exit status 77 (skipped) when emscripten,
# Chromium, node or tests/web/node_modules is missing.
set -euo pipefail
src=$1
native=$2
what=${3:-all}
scaler=${4:-$native/tests/web_scaled_picture}
web=$native/web
skip() { echo "SKIPPED: $*"; exit 77; }

command -v emcmake >/dev/null || skip "emcmake is missing (Debian package emscripten)"
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || skip "chromium is missing (Debian package chromium)"
command -v node >/dev/null || skip "node is missing (Debian package nodejs)"
[ -d "$src/tests/web/node_modules/playwright-core" ] || skip "playwright-core is missing: run npm ci in tests/web"

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ "$what" = build ] || [ "$what" = all ]; then
  emcmake cmake -S "$src" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOLTWISE_WERROR=ON \
    -DVOLTWISE_FONT_CPP="$native/generated/font_cp437.cpp" >"$native/web-configure.log" 2>&1 ||
    { cat "$native/web-configure.log"; exit 1; }
  cmake --build "$web" -j 2
fi
[ -f "$web/site/index.html" ] || { echo "the site is not built: $web/site/index.html is missing"; exit 1; }
if [ "$what" = pixels ] || [ "$what" = all ]; then
  rm -rf "$native/web-test"
  node "$src/tests/web/e2e.mjs" --site "$web/site" --suite "$web/suite" \
    --headless "$native/suite/voltwise-headless" --scaler "$scaler" --chromium "$chromium" \
    --work "$native/web-test"
fi
if [ "$what" = app ]; then
  rm -rf "$native/web-app-test"
  node "$src/tests/web/app.mjs" --site "$web/site" --program "$web/web-program" \
    --static "$src/platform/web/site" --worker "$src/platform/web/sw.js" \
    --stamp "$src/platform/web/stamp_site.cmake" --cmake "$(command -v cmake)" \
    --chromium "$chromium" --work "$native/web-app-test"
fi
