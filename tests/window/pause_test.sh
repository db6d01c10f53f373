#!/usr/bin/env bash
# Pause in the window: on the transformer page (ZEMOJ001) under a private X server (Xvfb), the
# Pause key holds the page (the title says so, two pictures a second apart are the same, and the
# same as the window drawn again whole), F9
# lets it go on (it moves again), and Pause pressed four times quickly leaves it going, on the same
# page: no host key reached the page.
#
#   pause_test.sh SUITE_DIR
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.
set -euo pipefail
suite=$(cd "$1" && pwd)
. "$(dirname "$(realpath "$0")")/x_session.sh"
require_tools Xvfb xdotool import
start_session pause
start_xvfb 1024x768
copy_data_files "$work"
printf ' 0\n 0\n 0\n 0\n' >"$work/ZEMOPATH.TXT"
(cd "$work" && exec "$suite/ZEMOJ001") >"$work/app.log" 2>&1 &
app_pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Voltwise' | head -1) ||
  fail "no window: $(cat "$work/app.log")"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
xdotool key Return
sleep 1
shot() { import -window "$win" -depth 8 "ppm:$work/$1.ppm"; }
still_over_a_second() {
  shot a
  sleep 1
  shot b
  cmp -s "$work/a.ppm" "$work/b.ppm"
}
[ "$(title)" = "Voltwise - Transformer principle" ] || fail "the title is \"$(title)\" on the transformer"
still_over_a_second && fail "the transformer does not move"

xdotool key Pause
sleep 0.5
[ "$(title)" = "Voltwise - Transformer principle - paused" ] || fail "the title is \"$(title)\" after Pause"
still_over_a_second || fail "the transformer moved while paused"
# What the window shows after seconds of moving frames, each sending only what changed, is the
# picture as the window draws it whole (unmapped and mapped again, it has nothing left to show).
xdotool windowunmap --sync "$win"
sleep 0.3
xdotool windowmap --sync "$win"
sleep 1
shot c
cmp -s "$work/b.ppm" "$work/c.ppm" || fail "the moving frames left the window unlike the picture drawn whole"
# Mapped again at once, within a frame of the last one shown, it is drawn again all the same.
xdotool windowunmap --sync "$win"
xdotool windowmap --sync "$win"
sleep 0.5
shot d
cmp -s "$work/b.ppm" "$work/d.ppm" || fail "the paused window, unmapped and mapped again at once, is not drawn again"

xdotool key F9
sleep 0.5
[ "$(title)" = "Voltwise - Transformer principle" ] || fail "the title is \"$(title)\" after F9"
still_over_a_second && fail "the transformer stands still after F9"

xdotool key --delay 30 Pause Pause Pause Pause
sleep 0.5
[ "$(title)" = "Voltwise - Transformer principle" ] || fail "the title is \"$(title)\" after four presses"
still_over_a_second && fail "the transformer stands still after four presses of Pause"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/app.log")"
echo "pause: held and let go in the window"
