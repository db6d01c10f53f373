#!/usr/bin/env bash
# Starts ZEMOMENU in a real window on a private X server (Xvfb) of a school laptop's size
# (1366 x 768), types keys and clicks into it with xdotool, and checks the window's picture
# against the headless runner's shot of the same keys scaled by the suite's own routine: at its
# first size, after mouse clicks, the wheel and a double click on both menus, at other window
# sizes down to 160 x 120, after a switch to ZEMOJ001 in the same window, and through SDL's
# OpenGL renderer. Checks the title, the window class and the icon. Checks F12's saved picture, that SIGTERM (taken like closing the
# window) ends the program with status 143 and leaves the hand-off file alone, that an outside
# program standing in the working folder does not run (a notice page shows) while one installed
# beside the programs takes the process over, and that without a display the program
# says to use the headless runner.
#
#   window_test.sh SUITE_DIR COMPARE_TOOL
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.
set -uo pipefail

suite=$(cd "$1" && pwd)
compare=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/x_session.sh"
require_tools Xvfb xdotool import convert

# Under LeakSanitizer (the sanitizer build), the slow unwinder gives the stacks of leaks in SDL and
# the libraries it loads in full, so that the suppressions built into the programs match them.
lsan="LSAN_OPTIONS=fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Emulated OpenGL allocates so much that the slow unwinder would stall it: the run through the
# OpenGL renderer leaves leak checking to the first run, which shares all of our code.
no_leak_check="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

start_session window

# A scratch copy of the suite's data files for each run.
make_dir() {
  mkdir -p "$1"
  copy_data_files "$1"
  printf ' 0\n 0\n 0\n 0\n' >"$1/ZEMOPATH.TXT"
}

# The headless runner's shot of a key script, as PPM.
headless_shot() {
  rm -rf "$work/headless"
  make_dir "$work/headless"
  "$suite/voltwise-headless" --dir "$work/headless" --keys "$1" --shot "$work/$2.png" ZEMOMENU ||
    fail "the headless run of $1 failed"
  convert "$work/$2.png" -depth 8 "ppm:$work/$2.ppm" || fail "cannot read the headless shot"
}

# Starts program $1 in folder $2 (made beforehand, with the environment given after it) and
# finds its window, titled "Voltwise - $3".
start_window() {
  local program=$1 dir=$2 title=$3
  shift 3
  (cd "$dir" && exec env "$@" "$program") >"$work/app.log" 2>&1 &
  app_pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --name "^Voltwise - $title\$" | head -n 1)
  [ -n "$win" ] || fail "no window appeared: $(cat "$work/app.log")"
  xdotool windowfocus --sync "$win"
  sleep 0.3
}

# Starts ZEMOMENU in folder $1 (with the environment given after it) and finds its window.
start_menu() {
  local dir=$1
  shift
  make_dir "$dir"
  start_window "${menu_program:-$suite/ZEMOMENU}" "$dir" "Main menu" "$@"
}

# The window shows the keys' effect within a frame or two; allow it a few seconds.
matches() {
  local tries=0
  while :; do
    import -window "$win" -depth 8 "ppm:$work/window.ppm" 2>"$work/import.log" &&
      "$compare" "$work/window.ppm" "$work/$1.ppm" ${2:-} >"$work/compare.log" 2>&1 && break
    tries=$((tries + 1))
    if [ $tries -ge 25 ]; then
      cat "$work/compare.log" "$work/import.log" >&2
      return 1
    fi
    sleep 0.2
  done
  cat "$work/compare.log"
}

# Clicks a point of the picture (640 x 350 pixels) in the window: the picture is the largest
# 4:3 rectangle of the window, centred.
click_at() {
  local px=$1 py=$2 repeat=${3:-1} geometry ww wh h w
  geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/ *Geometry: //p')
  ww=${geometry%x*}
  wh=${geometry#*x}
  h=$((ww * 3 / 4 < wh ? ww * 3 / 4 : wh))
  w=$(((h * 4 + 1) / 3))
  xdotool mousemove --window "$win" $(((ww - w) / 2 + px * w / 640)) $(((wh - h) / 2 + py * h / 350)) \
    click --repeat "$repeat" --delay 60 1
  sleep 0.2
}
# The middle of entry i of a list with rows_per_column rows a column.
entry_x() { echo $((8 * (39 * ($1 / $2) + 3) + 132)); }
entry_y() { echo $((14 * ($1 % $2 + 3) + 7)); }

# Main keyboard arrows, the keypad's cursor keys (Num Lock is off), Page Down and a letter the
# menu ignores.
keys=(Down Down Right KP_Down Page_Down KP_Up x)
headless_shot '{DOWN}{DOWN}{RIGHT}{DOWN}{PGDN}{UP}x' menu
# A click on entry 17 (second column, 15 rows a column) moves the bar there, the wheel up one.
headless_shot '{DOWN}{DOWN}{RIGHT}{DOWN}{PGDN}{UP}x{PICK 17}{WHEELUP}' menu_mouse
# Then on to the power-supply sub-menu, a program switch in the same window.
switch_keys=(End Up Up Up Up Return)
headless_shot '{DOWN}{DOWN}{RIGHT}{DOWN}{PGDN}{UP}x{END}{UP}{UP}{UP}{UP}{ENTER}' power
# In the sub-menu (four rows a column): a click on entry 1, the wheel down to entry 2; then a
# double click on entry 3 opens the bridge rectifier.
headless_shot '{END}{UP}{UP}{UP}{UP}{ENTER}{PICK 1}{WHEELDOWN}' power_mouse
headless_shot '{END}{UP}{UP}{UP}{UP}{ENTER}{PICK 1}{WHEELDOWN}{PICK 3}{PICK 3}' bridge
# F1's help over the sub-menu.
headless_shot '{DOWN}{DOWN}{RIGHT}{DOWN}{PGDN}{UP}x{END}{UP}{UP}{UP}{UP}{ENTER}{F1}' power_help

start_xvfb 1366x768

# F12 saves a shot in the pictures folder that user-dirs.dirs names (read directly, no program run).
mkdir -p "$work/xdg" "$work/pictures"
echo "XDG_PICTURES_DIR=\"$work/pictures\"" >"$work/xdg/user-dirs.dirs"

start_menu "$work/window" XDG_CONFIG_HOME="$work/xdg" "$lsan"
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "896x672" ] || fail "the first window is $geometry, not 896x672 on a 1366 x 768 screen"
wm_class=$(xprop -id "$win" WM_CLASS 2>/dev/null)
desktop_class=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$(realpath "$0")")/../../packaging/voltwise.desktop")
case "$wm_class" in
  *"\"$desktop_class\""*) echo "window class: $wm_class" ;;
  *) fail "the window class ($wm_class) is not the desktop entry's StartupWMClass ($desktop_class)" ;;
esac
# Read the whole property first: under pipefail, grep -q leaving early would kill xprop with SIGPIPE.
icon=$(xprop -id "$win" _NET_WM_ICON 2>/dev/null)
[[ "$icon" == *'Icon (64 x 64)'* ]] || fail "the window has no icon"
xdotool key --delay 50 "${keys[@]}"
echo "window as opened ($geometry):"
matches menu || fail "the window's picture differs from the headless shot"
click_at "$(entry_x 17 15)" "$(entry_y 17 15)"
xdotool click 4
echo "after a click and the wheel:"
matches menu_mouse || fail "after a click and the wheel, the window's picture differs from the headless shot"
# Clicks outside the entries and outside the picture do nothing.
click_at 600 300
click_at 2 2
matches menu_mouse || fail "a click outside the entries changed the picture"

# A window of another shape: the picture keeps its shape and a whole number of window rows a
# row, centred between black bars.
# (At the screen's top left corner, so that all of it is on the 1366 x 768 screen.)
xdotool windowmove --sync "$win" 0 0
xdotool windowsize --sync "$win" 1000 760
echo "window resized to 1000 x 760:"
matches menu_mouse || fail "after resizing, the window's picture differs from the headless shot"
size=$(head -c 20 "$work/window.ppm" | tr '\n' ' ' | cut -d' ' -f2,3)
[ "$size" = "1000 760" ] || fail "the window is $size after resizing to 1000 x 760"
# Tiny, and resized many times in a row: every row and column still shows, nothing breaks.
for size in "300 200" "161 121" "700 700" "459 350"; do
  xdotool windowsize "$win" $size
done
xdotool windowsize --sync "$win" 160 120
echo "window resized to 160 x 120:"
matches menu_mouse || fail "at 160 x 120, the window's picture differs from the headless shot"
xdotool windowsize --sync "$win" 1000 760

xdotool key --delay 50 "${switch_keys[@]}"
echo "switched to ZEMOJ001:"
matches power || fail "after the switch, the window's picture differs from the headless shot"
[ "$(xdotool search --onlyvisible --name '^Voltwise')" = "$win" ] ||
  fail "the switch did not happen in the same window"
[ "$(xdotool getwindowname "$win")" = "Voltwise - Power supplies" ] ||
  fail "the title is \"$(xdotool getwindowname "$win")\" in the power-supply sub-menu"

xdotool key F12
saved=""
for _ in $(seq 25); do
  saved=$(find "$work/pictures" "$work/window" -name 'voltwise-*.png' | head -n 1)
  [ -n "$saved" ] && break
  sleep 0.2
done
[ -n "$saved" ] || fail "F12 saved no picture"
sleep 0.2
convert "$saved" -depth 8 "ppm:$work/saved.ppm" && "$compare" "$work/saved.ppm" "$work/power.ppm" ||
  fail "the picture F12 saved differs from the headless shot"
case "$(identify -format '%wx%h' "$saved")" in
  1280x960) ;;
  *) fail "F12 saved a picture of $(identify -format '%wx%h' "$saved"), not 1280 x 960" ;;
esac
case "$(xdotool getwindowname "$win")" in
  *"$saved"*) echo "F12 saved $saved" ;;
  *) fail "the window title does not say where F12 saved the picture" ;;
esac

# F1 shows the page's help over it; a key gives the page back as it was and does not reach it.
# F8 on a page that measures nothing says so in the title.
xdotool key F1
matches power_help || fail "F1 shows no help over the sub-menu"
xdotool key Down
matches power || fail "after the help the sub-menu is not as it was (or it took the key)"
xdotool key F8
sleep 0.3
case "$(xdotool getwindowname "$win")" in
  *"measures nothing"*) echo "F8: $(xdotool getwindowname "$win")" ;;
  *) fail "F8 on the sub-menu: the title says \"$(xdotool getwindowname "$win")\"" ;;
esac

# F10 starts a recording (the title says so) and stops it: an animated GIF in the pictures folder
# whose frames are the sub-menu at 4:3 before and after its bar moved down, and whose path the
# title gives.
xdotool key F10
sleep 0.5
case "$(xdotool getwindowname "$win")" in
  *recording*) ;;
  *) fail "the window title does not say a recording runs: $(xdotool getwindowname "$win")" ;;
esac
xdotool key Down
sleep 0.5
xdotool key F10
gif=""
for _ in $(seq 25); do
  gif=$(find "$work/pictures" -name 'voltwise-*.gif' | head -n 1)
  [ -n "$gif" ] && break
  sleep 0.2
done
[ -n "$gif" ] || fail "F10 saved no recording"
sleep 0.2
case "$(xdotool getwindowname "$win")" in
  *"$gif"*) echo "F10 saved $gif" ;;
  *) fail "the window title does not say where F10 saved the recording" ;;
esac
[ "$(identify -format '%Wx%H ' "$gif")" = "1280x960 1280x960 " ] || fail "the recording's frames: $(identify "$gif")"
convert "$work/power.ppm" -filter point -resize '1280x960!' -depth 8 "ppm:$work/power-4x3.ppm"
convert "$gif" -coalesce "$work/recorded-%d.ppm"
cmp -s "$work/recorded-0.ppm" "$work/power-4x3.ppm" ||
  fail "the recording's first frame differs from the headless shot at 4:3"
cmp -s "$work/recorded-1.ppm" "$work/power-4x3.ppm" && fail "the recording did not see the bar move"
xdotool key Down
sleep 4  # the title tells of the saved picture for a moment
click_at "$(entry_x 1 4)" "$(entry_y 1 4)"
xdotool click 5
echo "sub-menu after a click and the wheel:"
matches power_mouse || fail "in the sub-menu, after a click and the wheel, the picture differs"
click_at "$(entry_x 3 4)" "$(entry_y 3 4)" 2
echo "double click on the bridge rectifier:"
matches bridge || fail "a double click did not open the bridge rectifier as Enter does"
[ "$(xdotool getwindowname "$win")" = "Voltwise - Full-wave bridge rectifier" ] ||
  fail "the title is \"$(xdotool getwindowname "$win")\" on the bridge rectifier page"

# SIGTERM ends the program as closing the window does, with status 128 + 15.
cp "$work/window/ZEMOPATH.TXT" "$work/handoff.before"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
[ $status -eq 143 ] || fail "ZEMOMENU ended with status $status on SIGTERM: $(cat "$work/app.log")"
cmp -s "$work/handoff.before" "$work/window/ZEMOPATH.TXT" || fail "the quit request changed ZEMOPATH.TXT"

# The same through SDL's OpenGL renderer, which the window takes where the display has a real
# graphics driver (under Xvfb it is chosen here by hand).
start_menu "$work/window-gl" SDL_RENDER_DRIVER=opengl "$no_leak_check"
xdotool key --delay 50 "${keys[@]}"
echo "with the OpenGL renderer:"
matches menu || fail "with the OpenGL renderer, the window's picture differs from the headless shot"

# A program of the family planted in the working folder is not started: the notice page says the
# topic's program is not installed, and a key goes back to the menu on that entry.
printf '#!/bin/sh\npwd >started.txt\n' >"$work/window-gl/ZEMOA001"
chmod +x "$work/window-gl/ZEMOA001"
headless_shot '{DOWN}{DOWN}{RIGHT}{DOWN}{PGDN}{UP}x{HOME}{ENTER}' notice
headless_shot '{DOWN}{DOWN}{RIGHT}{DOWN}{PGDN}{UP}x{HOME}{ENTER}x' notice_back
xdotool key --delay 50 Home Return
echo "the notice page for ZEMOA001:"
matches notice || fail "the notice page in the window differs from the headless shot"
xdotool key x
echo "back to the menu:"
matches notice_back || fail "after the notice, the window's menu differs from the headless shot"
[ ! -f "$work/window-gl/started.txt" ] || fail "ZEMOA001 was started from the working folder"
kill -TERM "$app_pid"
wait "$app_pid"
app_pid=""

# An X server that shares no memory with the program (MIT-SHM absent, as across a network): the
# picture goes into the window's pixels through SDL, the same picture, and the mouse still works.
main_display=$DISPLAY
start_xvfb 1366x768 -extension MIT-SHM
start_menu "$work/window-noshm" "$no_leak_check"
xdotool key --delay 50 "${keys[@]}"
echo "without MIT-SHM:"
matches menu || fail "without MIT-SHM, the window's picture differs from the headless shot"
click_at "$(entry_x 17 15)" "$(entry_y 17 15)"
xdotool click 4
matches menu_mouse || fail "without MIT-SHM, after a click and the wheel, the picture differs"
kill -TERM "$app_pid"
wait "$app_pid"
app_pid=""
export DISPLAY=$main_display

# A page that samples flat out on the bench still takes its keys at once: M on the pulse
# recorder goes back to the main menu.
make_dir "$work/window-sampling"
printf ' 2\n 12\n 0\n 0\n' >"$work/window-sampling/ZEMOPATH.TXT"
start_window "$suite/ZEMOE001" "$work/window-sampling" "Pulse input waveform display" "$lsan"
xdotool key m
timeout 10 xdotool search --sync --onlyvisible --name '^Voltwise - Main menu$' >/dev/null ||
  fail "M on the pulse recorder did not go back to the main menu: $(cat "$work/app.log")"
echo "M on the pulse recorder went back to the main menu"
kill -TERM "$app_pid"
wait "$app_pid"
app_pid=""

# F8 on the frequency counter: into a documents folder that cannot be written, the title says so
# and the page goes on; into one that can, a CSV of its readings whose header names the units.
make_dir "$work/window-data"
printf ' 1\n 11\n 0\n 0\n' >"$work/window-data/ZEMOPATH.TXT"
mkdir -p "$work/xdg-data" "$work/documents"
# (/proc: a folder nobody may write in, root included.)
echo 'XDG_DOCUMENTS_DIR="/proc"' >"$work/xdg-data/user-dirs.dirs"
start_window "$suite/ZEMOE001" "$work/window-data" "Computer as frequency counter" \
  XDG_CONFIG_HOME="$work/xdg-data" "$lsan"
sleep 2.5
xdotool key F8
sleep 0.5
case "$(xdotool getwindowname "$win")" in
  *"cannot"*) echo "F8 into a folder it cannot write: $(xdotool getwindowname "$win")" ;;
  *) fail "F8 into a read-only documents folder: the title says \"$(xdotool getwindowname "$win")\"" ;;
esac
# The folder is looked up at each F8.
echo "XDG_DOCUMENTS_DIR=\"$work/documents\"" >"$work/xdg-data/user-dirs.dirs"
xdotool key F8
csv=""
for _ in $(seq 25); do
  csv=$(find "$work/documents" -name 'voltwise-computer-as-frequency-counter-*.csv' | head -n 1)
  [ -n "$csv" ] && break
  sleep 0.2
done
[ -n "$csv" ] || fail "F8 saved no data"
[ "$(head -n 1 "$csv" | tr -d '\r')" = "time (s),frequency (Hz)" ] || fail "F8's data begins \"$(head -n 1 "$csv")\""
[ "$(wc -l <"$csv")" -ge 2 ] || fail "F8's data has no reading"
echo "F8 saved $csv"
kill -TERM "$app_pid"
wait "$app_pid"
app_pid=""

# An outside program installed beside the suite's own programs takes the process over, in the
# working folder.
mkdir -p "$work/installed"
cp "$suite/ZEMOMENU" "$work/installed/ZEMOMENU"
printf '#!/bin/sh\npwd >started.txt\n' >"$work/installed/ZEMOA001"
chmod +x "$work/installed/ZEMOA001"
menu_program="$work/installed/ZEMOMENU" start_menu "$work/window-beside" "$no_leak_check"
xdotool key --delay 50 Home Return
wait "$app_pid"
status=$?
app_pid=""
[ $status -eq 0 ] || fail "starting ZEMOA001 ended with status $status: $(cat "$work/app.log")"
[ "$(cat "$work/window-beside/started.txt" 2>/dev/null)" = "$work/window-beside" ] ||
  fail "ZEMOA001 beside the programs was not started in the working folder"
echo "ZEMOA001 installed beside the programs started in place of the suite"

# No display at all: one clear line pointing to the headless runner, status 1, both when the X11
# driver is asked for and when SDL is left to fall back to its invisible drivers.
for driver in x11 ""; do
  if [ -n "$driver" ]; then
    out=$(cd "$work/window" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=$driver \
          "$lsan" timeout 10 "$suite/ZEMOMENU" 2>&1)
  else
    out=$(cd "$work/window" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
          "$lsan" timeout 10 "$suite/ZEMOMENU" 2>&1)
  fi
  status=$?
  [ $status -eq 1 ] || fail "without a display (driver '${driver:-default}') ZEMOMENU ended with status $status"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "without a display, more than one line: $out"
  case "$out" in
    *voltwise-headless*) echo "without a display (driver '${driver:-default}'): $out" ;;
    *) fail "without a display the message does not suggest voltwise-headless: $out" ;;
  esac
done
# A display that is not there is named, in one line, without SDL's own complaints.
# (A number no X server on this machine uses: neither its socket nor its lock file is there.)
n=4999
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n - 1)); done
missing=":$n"
# (Leak checking stays with the runs above: its report of the display libraries' suppressed
# leaks would be a second line.)
out=$(cd "$work/window" && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$missing" \
      "$no_leak_check" timeout 10 "$suite/ZEMOMENU" 2>&1)
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "with DISPLAY=$missing, more than one line: $out"
case "$out" in
  *"display $missing"*) echo "DISPLAY=$missing: $out" ;;
  *) fail "with DISPLAY=$missing the message does not name the display: $out" ;;
esac
echo "PASS"
