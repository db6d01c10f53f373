#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short time.
#   tools/fuzz.sh [SECONDS [BUILD_DIR]]      (default 20 seconds a target, build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
out=$(realpath -m "${2:-build-fuzz}")
command -v clang++ >/dev/null || { echo "clang++ not installed: skipping the fuzzers"; exit 77; }
CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLTWISE_FUZZ=ON \
  -DVOLTWISE_SANITIZE=ON -DVOLTWISE_WINDOW=OFF -DVOLTWISE_TESTS=OFF -DVOLTWISE_BENCH=OFF >/dev/null
cmake --build "$out" -j "$(nproc)" --target fuzz_items fuzz_files
mkdir -p "$out"/corpus/items "$out"/corpus/files
cp fuzz/corpus/items/* "$out"/corpus/items/ 2>/dev/null || true
cp fuzz/corpus/files/* "$out"/corpus/files/ 2>/dev/null || true
for t in fuzz_items fuzz_files; do
  corpus="$out"/corpus/${t#fuzz_}
  echo "== $t for ${seconds}s"
  log="$out/$t.log"
  status=0
  ASAN_OPTIONS=detect_leaks=1 "$out/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?
  grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Test unit written' "$log" || true
  [ "$status" -eq 0 ] || { echo "$t failed (exit $status), see $log"; tail -40 "$log"; exit 1; }
done
