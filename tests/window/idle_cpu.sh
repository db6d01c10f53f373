#!/usr/bin/env bash
# A page that only waits for a key sleeps until an event: the main menu and the power sub-menu,
# each in a window on a private X server (Xvfb), are watched for SECONDS (default 5) with no
# event. Their threads may not wake at all (context switches from /proc), and their processor
# time (utime + stime) stays within a clock tick or two, which holds however loaded the machine.
# Prints each figure.
#
#   idle_cpu.sh SUITE_DIR [SECONDS]
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
suite=$(cd "$1" && pwd)
seconds=${2:-5}
. "$(dirname "$(realpath "$0")")/x_session.sh"
require_tools Xvfb xdotool
start_session idle
start_xvfb 1366x768
copy_data_files "$work"
printf ' 0\n 0\n 0\n 0\n' >"$work/ZEMOPATH.TXT"

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() {
  cat /proc/"$1"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }'
}
failed=0
for program in ZEMOMENU ZEMOJ001; do
  (cd "$work" && exec "$suite/$program") >"$work/app.log" 2>&1 &
  app_pid=$!
  timeout 20 xdotool search --sync --onlyvisible --name '^Voltwise' >/dev/null ||
    fail "$program: no window: $(cat "$work/app.log")"
  # What starting up and the window's first events take is over by then.
  sleep 2
  a=$(ticks "$app_pid")
  w=$(switches "$app_pid")
  sleep "$seconds"
  b=$(ticks "$app_pid")
  v=$(switches "$app_pid")
  awk -v p="$program" -v t=$((b - a)) -v w=$((v - w)) -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "%s waiting for a key: %.2f s of processor time in %d s (%.2f%%), %d wake-ups\n", p, t / hz, s, 100 * t / hz / s, w
  }'
  if [ $((v - w)) -gt 2 ]; then
    echo "FAIL: $program woke $((v - w)) times in $seconds s without an event"
    failed=1
  fi
  if [ $((b - a)) -gt 2 ]; then
    echo "FAIL: $program took $((b - a)) clock ticks in $seconds s while waiting for a key"
    failed=1
  fi
  stop_app
done
exit "$failed"
