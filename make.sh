#!/usr/bin/env bash
# Set-up in one command each:
#   ./make.sh run    build the suite and start it in a window on the main menu
#   ./make.sh test   check the style, build the Release programs and everything with the
#                    sanitizers, and run the whole test suite
# Missing Debian packages are installed first (with sudo when not root).
set -euo pipefail
cd "$(dirname "$0")"

run_packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libgif-dev zlib1g-dev
              libsndfile1-dev console-setup-linux)
test_packages=("${run_packages[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev
               xvfb xdotool libxtst-dev x11-apps imagemagick python3-pil clang libclang-rt-14-dev
               emscripten chromium node:nodejs npm:npm socat clang-format clang-tidy shellcheck)

install_missing() {
  local missing=()
  # "command:package" entries are satisfied by the command alone (Node.js and npm may come from
  # elsewhere than Debian's packages).
  for p in "$@"; do
    if [[ $p == *:* ]]; then
      command -v "${p%%:*}" >/dev/null 2>&1 || missing+=("${p#*:}")
    else
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  run)
    install_missing "${run_packages[@]}"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLTWISE_TESTS=OFF -DVOLTWISE_BENCH=OFF
    cmake --build build -j "$jobs"
    cd build/suite && exec ./ZEMOMENU
    ;;
  test)
    install_missing "${test_packages[@]}"
    # playwright-core for the browser test (it drives Debian's chromium).
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    # avr8js and the StandardFirmata firmware for the board test (nothing in them is built).
    (cd tests/firmata && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    # The Release build users get (the package test packages it), and the sanitized build that
    # runs every test.
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOLTWISE_WERROR=ON \
          -DVOLTWISE_BENCH=OFF
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLTWISE_SANITIZE=ON \
          -DVOLTWISE_WERROR=ON -DVOLTWISE_PACKAGE_BUILD="$PWD/build-release"
    # The style first: formatting, shellcheck, ESLint and clang-tidy (against build-test's flags).
    VOLTWISE_TIDY_BUILD="$PWD/build-test" tools/lint.sh
    cmake --build build-release -j "$jobs"
    ctest --test-dir build-release --output-on-failure -j "$jobs" -L '^(unit|page)$'
    cmake --build build-test -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build-test --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: ./make.sh run | test" >&2
    exit 2
    ;;
esac
