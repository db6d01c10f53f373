#!/usr/bin/env bash
# The browser test under ctest: builds the site with emscripten next to the native build, then
# runs e2e.mjs in headless Chromium against the native headless runner.
#   run.sh SOURCE_DIR NATIVE_BUILD_DIR
# Exit status 77 (skipped) when emscripten, Chromium, node or tests/web/node_modules is missing.
set -euo pipefail
src=$1
native=$2
web=$native/web
skip() { echo "SKIPPED: $*"; exit 77; }

command -v emcmake >/dev/null || skip "emcmake is missing (Debian package emscripten)"
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || skip "chromium is missing (Debian package chromium)"
command -v node >/dev/null || skip "node is missing (Debian package nodejs)"
[ -d "$src/tests/web/node_modules/playwright-core" ] || skip "playwright-core is missing: run npm ci in tests/web"

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S "$src" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVOLTWISE_FONT_CPP="$native/generated/font_cp437.cpp" >"$native/web-configure.log" 2>&1 ||
  { cat "$native/web-configure.log"; exit 1; }
cmake --build "$web" -j 2
rm -rf "$native/web-test"
exec node "$src/tests/web/e2e.mjs" --site "$web/site" --suite "$web/suite" \
  --headless "$native/suite/voltwise-headless" --chromium "$chromium" --work "$native/web-test"
