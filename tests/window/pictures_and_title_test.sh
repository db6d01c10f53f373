#!/usr/bin/env bash
# The window opened on a page by name (--open), on a private X server (Xvfb, no window manager):
# the title names the page; F12 pressed three times within a second keeps three pictures; the
# title says "recording" across a page change during an F10 recording; fullscreen fills the
# screen with no window manager to do it; a bad page name ends the
# program with status 2 and one line; a failure at start with no terminal also comes up in a
# message box, while the program still ends at once with status 1.
#
#   pictures_and_title_test.sh SUITE_DIR
# Exit status 77 (skipped) when Xvfb, xdotool or xwininfo are missing.
set -uo pipefail

suite=$(cd "$1" && pwd)
. "$(dirname "$(realpath "$0")")/x_session.sh"
require_tools Xvfb xdotool xwininfo
lsan="LSAN_OPTIONS=fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

start_session pictures
start_xvfb 1366x768
mkdir -p "$work/xdg" "$work/pictures" "$work/run"
echo "XDG_PICTURES_DIR=\"$work/pictures\"" >"$work/xdg/user-dirs.dirs"
copy_data_files "$work/run"
printf ' 0\n 0\n 0\n 0\n' >"$work/run/ZEMOPATH.TXT"

# A bad name: one line listing the names, status 2, no window.
(cd "$work/run" && exec timeout 20 env "$lsan" "$suite/ZEMOF001" --open nothing) >"$work/bad.log" 2>&1 </dev/null
status=$?
[ $status -eq 2 ] || fail "--open nothing ended with status $status: $(cat "$work/bad.log")"
grep -q 'zener-diode' "$work/bad.log" || fail "--open nothing did not list the names: $(cat "$work/bad.log")"

(cd "$work/run" && exec env XDG_CONFIG_HOME="$work/xdg" "$lsan" "$suite/ZEMOJ001" --open zener) \
  >"$work/app.log" 2>&1 &
app_pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Voltwise - Zener diode$' | head -n 1)
[ -n "$win" ] || fail "--open zener showed no zener page: $(cat "$work/app.log")"
timeout 10 xdotool windowfocus --sync "$win" || fail "the window takes no focus"
sleep 0.3

xdotool key F12 F12 F12
for _ in $(seq 25); do
  [ "$(find "$work/pictures" -name 'voltwise-*.png' | wc -l)" -ge 3 ] && break
  sleep 0.2
done
count=$(find "$work/pictures" -name 'voltwise-*.png' | wc -l)
[ "$count" -eq 3 ] || fail "F12 three times kept $count pictures: $(ls "$work/pictures")"

xdotool key F10
title_becomes '*Zener diode*recording*' || fail "the title during a recording is \"$(title)\""
xdotool key m
title_becomes '*Main menu*recording*' || fail "after M during a recording the title is \"$(title)\""
xdotool key F10
title_becomes '*recording saved to*' || fail "stopping the recording: the title is \"$(title)\""
[ "$(find "$work/pictures" -name 'voltwise-*.gif' | wc -l)" -eq 1 ] || fail "F10 kept no recording"

# Fullscreen with no window manager: the window itself fills the screen, so the picture SDL lays
# out for the screen is all seen.
xdotool key F11
size=""
for _ in $(seq 25); do
  size=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  [ "$size" = 1366x768 ] && break
  sleep 0.2
done
[ "$size" = 1366x768 ] || fail "fullscreen without a window manager left the window at $size"
stop_app

# A data file missing at start, with no terminal: one line, status 1 at once, and a message box.
rm "$work/run/ZEMOBIN"
start_s=$(date +%s)
(cd "$work/run" && exec timeout 20 setsid env "$lsan" "$suite/ZEMOE001") >"$work/fail.log" 2>&1 </dev/null
status=$?
[ $status -eq 1 ] || fail "a missing ZEMOBIN ended with status $status: $(cat "$work/fail.log")"
[ $(($(date +%s) - start_s)) -lt 15 ] || fail "the program waited for its message box"
grep -q 'ZEMOBIN' "$work/fail.log" || fail "the line does not name ZEMOBIN: $(cat "$work/fail.log")"
# SDL names the box in UTF-8, which xdotool does not match; xwininfo lists it.
box=""
for _ in $(seq 50); do
  box=$(xwininfo -root -tree | grep '"Voltwise": ')
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || fail "no message box came up"
echo "pictures and title test passed"
