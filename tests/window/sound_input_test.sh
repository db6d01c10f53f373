#!/usr/bin/env bash
# The window's sound input: ZEMOE001's frequency counter on a private X server (Xvfb) with input
# 0 on the sound input, captured through SDL's disk audio driver from a raw file of a 440 Hz tone
# that this test writes. The counter must read the tone. The disk driver paces its 10 ms blocks
# by sleeping SDL_DISKAUDIODELAY milliseconds and then some, so it is told 9: its samples come a
# little faster than real time, and the window plays them at their rate, skipping ahead now and
# then to stay within 50 ms; each skip may cost an edge, hence a few hertz of tolerance. Then the
# bad inputs: an unknown device, no sound system, a missing recording: each ends the program at
# start with status 1 and one line naming it.
#
#   sound_input_test.sh SUITE_DIR READ_TEXT_TOOL
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick or python3 are missing.
set -uo pipefail

suite=$(cd "$1" && pwd)
read_text=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/x_session.sh"
require_tools Xvfb xdotool import python3
# Leaks of SDL and the libraries it loads are not ours (see window_test.sh).
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/lsan.supp:fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

start_session sound

make_dir() {
  mkdir -p "$1"
  copy_data_files "$1"
  printf ' 1\n 11\n 0\n 0\n' >"$1/ZEMOPATH.TXT"  # the frequency counter, input 0
}

# 60 s of a 440 Hz sine at 48 kHz, mono, 32-bit float: the format the window asks SDL for.
python3 - "$work/tone.raw" <<'PY' || fail "cannot write the tone"
import array, math, sys
rate = 48000
samples = array.array("f", (0.8 * math.sin(2 * math.pi * 440 * i / rate) for i in range(60 * rate)))
if sys.byteorder != "little":
    samples.byteswap()
with open(sys.argv[1], "wb") as f:
    samples.tofile(f)
PY

start_xvfb 1366x768

make_dir "$work/run"
(cd "$work/run" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/tone.raw" \
  SDL_DISKAUDIODELAY=9 VOLTWISE_SIM=in0=audio "$suite/ZEMOE001") >"$work/app.log" 2>&1 &
app_pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Voltwise' | head -n 1)
[ -n "$win" ] || fail "no window appeared: $(cat "$work/app.log")"

# Two gates in a row reading the tone (each gate is about a second). A machine under heavy load
# may starve the capture for a while: the reading is low then, so the test waits for it.
good=0
last=""
readings=()
for _ in $(seq 1 80); do
  sleep 0.5
  import -window "$win" -depth 8 "ppm:$work/window.ppm" 2>/dev/null || continue
  text=$("$read_text" "$work/window.ppm" 17 39 8) || fail "cannot read the window"
  value=$(echo "$text" | tr -d ' ')
  [ "$last" = "$value" ] && continue
  last=$value
  readings+=("$value")
  if awk -v f="$value" 'BEGIN { exit !(f + 0 >= 427 && f + 0 <= 453) }'; then
    good=$((good + 1))
    [ $good -ge 2 ] && break
  else
    good=0
  fi
done
echo "counter readings: ${readings[*]}"
[ $good -ge 2 ] || fail "the counter did not read the 440 Hz tone: ${readings[*]}; $(cat "$work/app.log")"

kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
[ $status -eq 143 ] || fail "the program ended with status $status on SIGTERM (143 expected): $(cat "$work/app.log")"

# Bad inputs end the program at start with one line naming the device or the file.
bad_input() {
  local says=$1
  shift
  make_dir "$work/bad"
  (cd "$work/bad" && exec timeout 20 env "$@" "$suite/ZEMOE001") >"$work/bad.log" 2>&1
  local rc=$?
  [ $rc -eq 1 ] || fail "$* ended with status $rc, not 1: $(cat "$work/bad.log")"
  # The program's own lines, without the report the sanitizers add at exit.
  local lines
  lines=$(awk '/^(Suppressions used:|-----|=+[0-9]+=+)/ { exit } NF { n++ } END { print n + 0 }' \
    "$work/bad.log")
  [ "$lines" -eq 1 ] || fail "$* said more than one line: $(cat "$work/bad.log")"
  grep -q -- "$says" "$work/bad.log" || fail "$* did not name $says: $(cat "$work/bad.log")"
  echo "ok: $(cat "$work/bad.log")"
}
bad_input '"no such mic"' SDL_AUDIODRIVER=disk VOLTWISE_SIM='adc=audio:no such mic'
bad_input 'no sound system' SDL_AUDIODRIVER=no-such-driver VOLTWISE_SIM=in2=audio
bad_input "$work/none.wav" VOLTWISE_SIM="in0=file:$work/none.wav"
echo "sound input test passed"
