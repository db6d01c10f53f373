#!/usr/bin/env bash
# Measures what each page costs in the window: every page of the suite started in a window on a
# private X server (Xvfb) with the simulated bench, then its processor time over SECONDS from
# /proc (user + system, percent of one core), its resident memory and its thread count, each
# measured once as it is shown and once with the window minimised. With a key-latency probe
# (tools/key_latency, built beside the suite when the X test extension is there) it also gives
# the time from a key press to the picture showing its effect, for one key each page answers
# (or two pressed in turn, a setting taken up and down, so that each press changes its digit):
# median/max of five presses in milliseconds, and the probe's resolution (± the longest time
# between two of its looks).
# Prints one table. Not a test: it takes its time (about 25 s a page).
#
#   tools/measure_pages.sh SUITE_DIR [SECONDS] [LATENCY_PROBE]
# PAGES=REGEX measures only the pages whose names match.
set -euo pipefail
suite=$(cd "$1" && pwd)
seconds=${2:-10}
probe=${3:-$suite/../key_latency}
[ -x "$probe" ] || probe=""
. "$(dirname "$(realpath "$0")")/../tests/window/x_session.sh"
start_session measure
start_xvfb 1366x768
copy_data_files "$work"

# page | program | hand-off file (| for line ends) | keys (xdotool names) to reach it | probe keys
pages=(
  "main menu|ZEMOMENU| 0| 0| 0| 0||Down"
  "power sub-menu|ZEMOJ001| 0| 0| 0| 0||Down"
  "transformer|ZEMOJ001| 0| 0| 0| 0|Return|Down"
  "half-wave rectifier|ZEMOJ001| 0| 0| 0| 0|Down Return|c"
  "bridge rectifier|ZEMOJ001| 0| 0| 0| 0|Next Return|c"
  "negative and dual|ZEMOJ001| 0| 0| 0| 0|Right Return|"
  "port display|ZEMOE001| 0| 10| 0| 0||1"
  "frequency counter|ZEMOE001| 1| 11| 0| 0||b"
  "pulse recorder|ZEMOE001| 2| 12| 0| 0||plus,minus"
  "analogue scope|ZEMOE001| 3| 13| 0| 0||minus,plus"
  "converter demo|ZEMOE001| 4| 14| 0| 0||plus"
  "converter demo, binary step|ZEMOE001| 4| 14| 0| 0|b|plus"
  "logic demo|ZEMOE001| 5| 15| 0| 0||plus"
  "simple diode|ZEMOF001| 0| 7| 0| 0||plus"
  "LED|ZEMOF001| 1| 8| 0| 0||Up"
  "zener|ZEMOF001| 2| 9| 0| 0||Up"
)

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_percent() {  # pid seconds
  local a b
  a=$(ticks "$1")
  sleep "$2"
  b=$(ticks "$1")
  awk -v t=$((b - a)) -v hz="$hz" -v s="$2" 'BEGIN { printf "%.1f", 100 * t / hz / s }'
}
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

printf '| %-28s | %7s | %9s | %7s | %7s | %18s |\n' page "CPU %" "minimised" "RSS MB" threads \
  "key ms"
printf '|%s|%s|%s|%s|%s|%s|\n' "------------------------------" "---------" "-----------" \
  "---------" "---------" "--------------------"
for entry in "${pages[@]}"; do
  IFS='|' read -r name program h1 h2 h3 h4 keys probe_key <<<"$entry"
  if [ -n "${PAGES:-}" ] && ! grep -qE "$PAGES" <<<"$name"; then continue; fi
  printf '%s\n%s\n%s\n%s\n' "$h1" "$h2" "$h3" "$h4" >"$work/ZEMOPATH.TXT"
  (cd "$work" && exec "$suite/$program") >"$work/app.log" 2>&1 &
  app_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Voltwise' | head -1)
  sleep 1
  for k in $keys; do
    xdotool key --window "$window" "$k"
    sleep 0.5
  done
  sleep 1
  shown=$(cpu_percent "$app_pid" "$seconds")
  rss_kb=$(status_field "$app_pid" VmRSS)
  threads=$(status_field "$app_pid" Threads)
  xdotool windowminimize "$window" 2>/dev/null || true
  sleep 1
  minimised=$(cpu_percent "$app_pid" "$seconds")
  # The probe's presses change some pages' settings, so it comes last, on the window shown again.
  xdotool windowmap "$window" 2>/dev/null || true
  sleep 0.5
  latency="-"
  if [ -n "$probe" ] && [ -n "$probe_key" ]; then
    latency=$("$probe" "$window" "$probe_key" 2>/dev/null || echo "?")
  fi
  printf '| %-28s | %7s | %9s | %7.1f | %7s | %18s |\n' "$name" "$shown" "$minimised" \
    "$(awk -v k="$rss_kb" 'BEGIN { print k / 1024 }')" "$threads" "$latency"
  stop_app
done
