#!/usr/bin/env bash
# Measures the processor time the main menu takes while it only waits for a key: ZEMOMENU in a
# window on a private X server (Xvfb), its utime + stime from /proc over SECONDS (default 10).
# Not a test (it takes its time); the figure goes into notes on the window.
#
#   idle_cpu.sh SUITE_DIR [SECONDS]
set -euo pipefail
suite=$(cd "$1" && pwd)
seconds=${2:-10}
. "$(dirname "$(realpath "$0")")/x_session.sh"
start_session idle
start_xvfb 1600x1200
copy_data_files "$work"
printf ' 0\n 0\n 0\n 0\n' >"$work/ZEMOPATH.TXT"
(cd "$work" && exec "$suite/ZEMOMENU") >"$work/app.log" 2>&1 &
app_pid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Voltwise' >/dev/null
sleep 2

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
a=$(ticks "$app_pid")
x=$(ticks "$xvfb_pid")
sleep "$seconds"
b=$(ticks "$app_pid")
y=$(ticks "$xvfb_pid")
awk -v t=$((b - a)) -v x=$((y - x)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  printf "ZEMOMENU idle: %.2f s of processor time in %d s (%.2f%%); Xvfb %.2f s\n", t / hz, s, 100 * t / hz / s, x / hz
}'
