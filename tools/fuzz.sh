#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short time, printing each one's
# executions and the edges it covered.
#   tools/fuzz.sh [SECONDS [BUILD_DIR]]      (default 20 seconds a target, build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
out=$(realpath -m "${2:-build-fuzz}")
command -v clang++ >/dev/null || { echo "clang++ not installed: skipping the fuzzers"; exit 77; }
CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLTWISE_FUZZ=ON \
  -DVOLTWISE_SANITIZE=ON -DVOLTWISE_WERROR=ON -DVOLTWISE_WINDOW=OFF -DVOLTWISE_TESTS=OFF -DVOLTWISE_BENCH=OFF >/dev/null
targets=(fuzz_items fuzz_files fuzz_sim_settings fuzz_key_script fuzz_board)
cmake --build "$out" -j "$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/${t#fuzz_}"
  cp fuzz/corpus/"${t#fuzz_}"/* "$out/corpus/${t#fuzz_}/" 2>/dev/null || true
done
for t in "${targets[@]}"; do
  corpus="$out"/corpus/${t#fuzz_}
  echo "== $t for ${seconds}s"
  log="$out/$t.log"
  status=0
  ASAN_OPTIONS=detect_leaks=1 "$out/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?
  # Executions, and the edges covered at the end ("cov:" of the last status line).
  grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Test unit written' "$log" || true
  grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+' | sed 's/cov:/edges covered:/' || true
  [ "$status" -eq 0 ] || { echo "$t failed (exit $status), see $log"; tail -40 "$log"; exit 1; }
done
