#!/usr/bin/env bash
# Starts ZEMOMENU in a real window on a private X server (Xvfb), types keys into it with
# xdotool, and checks the window's picture against the headless runner's shot of the same keys,
# at two window sizes. Then checks that a quit request (SIGTERM, taken like closing the window)
# ends the program with status 0 and leaves the hand-off file alone, and that without a display
# the program says to use the headless runner.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/voltwise-window.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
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

# Xvfb picks a free display itself and tells us which.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
read -r -t 20 display <"$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"

make_dir "$work/window"
(cd "$work/window" && exec "$suite/ZEMOMENU") >"$work/app.log" 2>&1 &
app_pid=$!

win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Voltwise$' | head -n 1)
[ -n "$win" ] || fail "no window appeared: $(cat "$work/app.log")"
xdotool windowfocus --sync "$win"
sleep 0.5

# Main keyboard arrows, the keypad's cursor keys (Num Lock is off), Page Down and a letter the
# menu ignores.
xdotool key --delay 50 Down Down Right KP_Down Page_Down KP_Up x
headless_keys='{DOWN}{DOWN}{RIGHT}{DOWN}{PGDN}{UP}x'

make_dir "$work/headless"
"$suite/voltwise-headless" --dir "$work/headless" --keys "$headless_keys" --shot "$work/shot.png" ZEMOMENU ||
  fail "the headless run failed"
convert "$work/shot.png" -depth 8 "ppm:$work/shot.ppm" || fail "cannot read the headless shot"

# The window shows the keys' effect within a frame or two; allow it a few seconds.
matches() {
  local tries=0
  while :; do
    import -window "$win" -depth 8 "ppm:$work/window.ppm" 2>"$work/import.log" &&
      "$compare" "$work/window.ppm" "$work/shot.ppm" >"$work/compare.log" 2>&1 && break
    tries=$((tries + 1))
    if [ $tries -ge 25 ]; then
      cat "$work/compare.log" "$work/import.log" >&2
      return 1
    fi
    sleep 0.2
  done
  cat "$work/compare.log"
}

echo "window as opened:"
matches || fail "the window's picture differs from the headless shot"

# A window of another shape: the picture keeps its shape and a whole number of window rows a
# row, centred between black bars.
xdotool windowsize --sync "$win" 1000 760
echo "window resized to 1000 x 760:"
matches || fail "after resizing, the window's picture differs from the headless shot"
size=$(head -c 20 "$work/window.ppm" | tr '\n' ' ' | cut -d' ' -f2,3)
[ "$size" = "1000 760" ] || fail "the window is $size after resizing to 1000 x 760"

# Closing the window: SDL turns SIGTERM into the same quit request.
cp "$work/window/ZEMOPATH.TXT" "$work/handoff.before"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
[ $status -eq 0 ] || fail "ZEMOMENU ended with status $status on a quit request: $(cat "$work/app.log")"
cmp -s "$work/handoff.before" "$work/window/ZEMOPATH.TXT" || fail "the quit request changed ZEMOPATH.TXT"

# No display at all: one clear line pointing to the headless runner, status 1.
out=$(cd "$work/window" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$suite/ZEMOMENU" 2>&1)
status=$?
[ $status -eq 1 ] || fail "without a display ZEMOMENU ended with status $status"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "without a display, more than one line: $out"
case "$out" in
  *voltwise-headless*) echo "without a display: $out" ;;
  *) fail "without a display the message does not suggest voltwise-headless: $out" ;;
esac
echo "PASS"
