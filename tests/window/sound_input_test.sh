#!/usr/bin/env bash
# The window's sound input: ZEMOE001's frequency counter on a private X server (Xvfb) with input
# 0 on the sound input, captured through SDL's disk audio driver from a 440 Hz tone that this
# test plays into a pipe in real time (the driver's own pacing, a sleep of whole milliseconds
# a block, runs fast or slow by several per cent, which would make the tone another one). Two
# gates in a row must read 440 Hz within 0.5 Hz: the true frequency. Then the bad inputs: an
# unknown device, no sound system, a missing recording: each ends the program at start with
# status 1 and one line naming it.
#
#   sound_input_test.sh SUITE_DIR READ_TEXT_TOOL
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick or python3 are missing.
set -uo pipefail

suite=$(cd "$1" && pwd)
read_text=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/x_session.sh"
require_tools Xvfb xdotool import python3
# Under LeakSanitizer, the slow unwinder gives the stacks of leaks in SDL and what it loads in
# full, so that the suppressions built into the programs match them.
export LSAN_OPTIONS="fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

start_session sound

make_dir() {
  mkdir -p "$1"
  copy_data_files "$1"
  printf ' 1\n 11\n 0\n 0\n' >"$1/ZEMOPATH.TXT"  # the frequency counter, input 0
}

# 90 s of a 440 Hz sine at 48 kHz, mono, 32-bit float (the format the window asks SDL for), in
# 10 ms blocks, each written when it is due on the monotonic clock.
mkfifo "$work/tone.raw"
python3 - "$work/tone.raw" <<'PY' &
import array, math, sys, time
rate, block = 48000, 480
one = array.array("f", (0.8 * math.sin(2 * math.pi * 440 * i / rate) for i in range(rate)))
if sys.byteorder != "little":
    one.byteswap()
data = one.tobytes()
try:
    with open(sys.argv[1], "wb", buffering=0) as f:
        start, n = time.monotonic(), 0
        while n < 90 * rate:
            at = (n % rate) * 4
            f.write(data[at:at + block * 4])
            n += block
            wait = start + n / rate - time.monotonic()
            if wait > 0:
                time.sleep(wait)
except BrokenPipeError:
    pass
PY
feeder_pid=$!

start_xvfb 1366x768

make_dir "$work/run"
(cd "$work/run" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/tone.raw" \
  SDL_DISKAUDIODELAY=0 VOLTWISE_SIM=in0=audio "$suite/ZEMOE001") >"$work/app.log" 2>&1 &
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
  if awk -v f="$value" 'BEGIN { exit !(f + 0 >= 439.5 && f + 0 <= 440.5) }'; then
    good=$((good + 1))
    [ $good -ge 2 ] && break
  else
    good=0
  fi
done
echo "counter readings: ${readings[*]}"
[ $good -ge 2 ] || fail "the counter did not read the 440 Hz tone: ${readings[*]}; $(cat "$work/app.log")"

cpu_s() { awk '{ print ($14 + $15) / 100 }' "/proc/$app_pid/stat"; }
cpu0=$(cpu_s); t0=$(date +%s.%N)
sleep 5
cpu1=$(cpu_s); t1=$(date +%s.%N)
echo "processor time on the counter: $(awk -v a="$cpu0" -v b="$cpu1" -v s="$t0" -v e="$t1" \
  'BEGIN { printf "%.1f %% of a core", 100 * (b - a) / (e - s) }')"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
kill "$feeder_pid" 2>/dev/null""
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
