#!/usr/bin/env bash
# Measures the processor time the main menu takes while it only waits for a key: ZEMOMENU in a
# window on a private X server (Xvfb), its utime + stime from /proc over SECONDS (default 10).
# Not a test (it takes its time); the figure goes into notes on the window.
#
#   idle_cpu.sh SUITE_DIR [SECONDS]
set -euo pipefail
suite=$(cd "$1" && pwd)
seconds=${2:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/voltwise-idle.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display <"$work/displayfd"
export DISPLAY=":$display"

for f in "$suite"/*; do
  if [ -f "$f" ] && [ ! -x "$f" ]; then cp "$f" "$work/"; fi
done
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
