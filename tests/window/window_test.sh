#!/usr/bin/env bash
# Starts ZEMOMENU in a real window on a private X server (Xvfb), types keys into it with
# xdotool, and checks the window's picture against the headless runner's shot of the same keys:
# at two window sizes, after a switch to ZEMOJ001 in the same window, and through SDL's OpenGL
# renderer. Checks F12's saved picture, that a quit request (SIGTERM, taken like closing the
# window) ends the program with status 0 and leaves the hand-off file alone, that an outside
# program standing in the folder takes the process over, and that without a display the program
# says to use the headless runner.
#
#   window_test.sh SUITE_DIR COMPARE_TOOL
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.
set -uo pipefail

suite=$(cd "$1" && pwd)
compare=$(realpath "$2")
for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

# Under LeakSanitizer (the sanitizer build), leaks of SDL and the libraries it loads are not
# ours; the slow unwinder gives their stacks in full so that they can be told apart.
lsan="LSAN_OPTIONS=suppressions=$(dirname "$(realpath "$0")")/lsan.supp:fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Emulated OpenGL allocates so much that the slow unwinder would stall it: the run through the
# OpenGL renderer leaves leak checking to the first run, which shares all of our code.
no_leak_check="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d "${TMPDIR:-/tmp}/voltwise-window.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A scratch copy of the suite's data files for each run.
make_dir() {
  mkdir -p "$1"
  for f in "$suite"/*; do
    [ -f "$f" ] && [ ! -x "$f" ] && cp "$f" "$1/"
  done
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

# Starts ZEMOMENU in folder $1 (with the environment given after it) and finds its window.
start_menu() {
  local dir=$1
  shift
  make_dir "$dir"
  (cd "$dir" && exec env "$@" "$suite/ZEMOMENU") >"$work/app.log" 2>&1 &
  app_pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Voltwise$' | head -n 1)
  [ -n "$win" ] || fail "no window appeared: $(cat "$work/app.log")"
  xdotool windowfocus --sync "$win"
  sleep 0.3
}

# The window shows the keys' effect within a frame or two; allow it a few seconds.
matches() {
  local tries=0
  while :; do
    import -window "$win" -depth 8 "ppm:$work/window.ppm" 2>"$work/import.log" &&
      "$compare" "$work/window.ppm" "$work/$1.ppm" >"$work/compare.log" 2>&1 && break
    tries=$((tries + 1))
    if [ $tries -ge 25 ]; then
      cat "$work/compare.log" "$work/import.log" >&2
      return 1
    fi
    sleep 0.2
  done
  cat "$work/compare.log"
}

# Main keyboard arrows, the keypad's cursor keys (Num Lock is off), Page Down and a letter the
# menu ignores.
keys=(Down Down Right KP_Down Page_Down KP_Up x)
headless_shot '{DOWN}{DOWN}{RIGHT}{DOWN}{PGDN}{UP}x' menu
# Then on to the power-supply sub-menu, a program switch in the same window.
switch_keys=(End Up Up Up Up Return)
headless_shot '{DOWN}{DOWN}{RIGHT}{DOWN}{PGDN}{UP}x{END}{UP}{UP}{UP}{UP}{ENTER}' power

# Xvfb picks a free display itself and tells us which.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
read -r -t 20 display <"$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"

# F12 saves a shot in the pictures folder that xdg-user-dir names, else in the current folder.
mkdir -p "$work/xdg" "$work/pictures"
echo "XDG_PICTURES_DIR=\"$work/pictures\"" >"$work/xdg/user-dirs.dirs"

start_menu "$work/window" XDG_CONFIG_HOME="$work/xdg" "$lsan"
xdotool key --delay 50 "${keys[@]}"
echo "window as opened:"
matches menu || fail "the window's picture differs from the headless shot"

# A window of another shape: the picture keeps its shape and a whole number of window rows a
# row, centred between black bars.
xdotool windowsize --sync "$win" 1000 760
echo "window resized to 1000 x 760:"
matches menu || fail "after resizing, the window's picture differs from the headless shot"
size=$(head -c 20 "$work/window.ppm" | tr '\n' ' ' | cut -d' ' -f2,3)
[ "$size" = "1000 760" ] || fail "the window is $size after resizing to 1000 x 760"

xdotool key --delay 50 "${switch_keys[@]}"
echo "switched to ZEMOJ001:"
matches power || fail "after the switch, the window's picture differs from the headless shot"
[ "$(xdotool search --onlyvisible --name '^Voltwise$')" = "$win" ] ||
  fail "the switch did not happen in the same window"

xdotool key F12
saved=""
for _ in $(seq 25); do
  saved=$(find "$work/pictures" "$work/window" -name 'voltwise-*.png' | head -n 1)
  [ -n "$saved" ] && break
  sleep 0.2
done
[ -n "$saved" ] || fail "F12 saved no picture"
sleep 0.2
convert "$saved" -depth 8 "ppm:$work/saved.ppm" && cmp -s "$work/saved.ppm" "$work/power.ppm" ||
  fail "the picture F12 saved differs from the headless shot"
case "$(xdotool getwindowname "$win")" in
  *"$saved"*) echo "F12 saved $saved" ;;
  *) fail "the window title does not say where F12 saved the picture" ;;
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

# Closing the window: SDL turns SIGTERM into the same quit request.
cp "$work/window/ZEMOPATH.TXT" "$work/handoff.before"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
[ $status -eq 0 ] || fail "ZEMOMENU ended with status $status on a quit request: $(cat "$work/app.log")"
cmp -s "$work/handoff.before" "$work/window/ZEMOPATH.TXT" || fail "the quit request changed ZEMOPATH.TXT"

# The same through SDL's OpenGL renderer, which the window takes where the display has a real
# graphics driver (under Xvfb it is chosen here by hand).
start_menu "$work/window-gl" SDL_RENDER_DRIVER=opengl "$no_leak_check"
xdotool key --delay 50 "${keys[@]}"
echo "with the OpenGL renderer:"
matches menu || fail "with the OpenGL renderer, the window's picture differs from the headless shot"

# A program outside the suite that stands in the folder takes the process over.
printf '#!/bin/sh\npwd >started.txt\n' >"$work/window-gl/ZEMOA001"
chmod +x "$work/window-gl/ZEMOA001"
xdotool key --delay 50 Home Return
wait "$app_pid"
status=$?
app_pid=""
[ $status -eq 0 ] || fail "starting ZEMOA001 ended with status $status: $(cat "$work/app.log")"
[ -f "$work/window-gl/started.txt" ] || fail "ZEMOA001 was not started"
echo "ZEMOA001 started in place of the suite"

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
echo "PASS"
