#!/usr/bin/env bash
# The window's pacing, checked from bench/window_pacing.cpp's readings under a private X server:
# the frequency counter's gate on the bench's own clock reads a 100 Hz and a 1 kHz square wave
# right (within half a hertz) with every processor idle and with every one kept busy, and a moving
# page keeps the suite's 60 passes a second. The processor share and the key's answer time are
# printed for the record; they are figures to measure (tools/measure_pages.sh), not checked here.
#
#   pacing_test.sh BENCH_WINDOW_PACING
# Exit status 77 (skipped) when Xvfb is missing.
set -euo pipefail
bench=$(realpath "$1")
. "$(dirname "$(realpath "$0")")/x_session.sh"
require_tools Xvfb python3
start_session pacing
start_xvfb 1024x768
"$bench" --benchmark_format=json --benchmark_out="$work/pacing.json" \
  --benchmark_filter='BM_CounterGateOnTheWindow|BM_MovingPageKeyAnswer/key_every_ms:0' \
  >"$work/bench.log" 2>&1 || fail "the benchmark failed: $(tail -5 "$work/bench.log")"
python3 - "$work/pacing.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
failures = []
for r in runs:
    name = r["name"]
    if r.get("error_occurred"):
        failures.append(f"{name}: {r.get('error_message')}")
        continue
    if name.startswith("BM_CounterGateOnTheWindow"):
        hz = float(name.split("hz:")[1].split("/")[0])
        print(f"{name}: {r['reading_hz']:.2f} Hz, gate {r['gate_real_s']:.3f} s, {r['cpu_percent']:.1f} % of a core")
        if abs(r["reading_hz"] - hz) > 0.5:
            failures.append(f"{name}: the counter read {r['reading_hz']:.2f} Hz for {hz:g} Hz")
        # The gate is 19 ticks of 18.2 a second (1.04 s) on the bench's clock; in real time it
        # may not take much less (the clock never runs ahead) nor much longer (it keeps up with
        # the real one, a loaded machine and the sanitizers allowing).
        if not 1.0 <= r["gate_real_s"] <= 1.5:
            failures.append(f"{name}: the gate took {r['gate_real_s']:.3f} s of real time")
    else:
        print(f"{name}: {r['passes_per_s']:.1f} passes a second")
        if not 57 <= r["passes_per_s"] <= 61:
            failures.append(f"{name}: {r['passes_per_s']:.1f} passes a second, not 60")
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
PY
