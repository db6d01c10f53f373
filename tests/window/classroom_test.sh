#!/usr/bin/env bash
# What a class does in the window, on a private X server (Xvfb), against the headless runner's
# shots of the same keys: a lesson (--open NAME --keys SCRIPT --stay) opens the page with its
# keys played, and M and Escape give the page again from its start; F8 saves the page's data as
# voltwise-PAGE-TIME.csv in the documents folder and the title says where, while a documents
# folder that cannot be written is said in the title and nothing else changes; Pause and F9
# pressed while the program changes, and many times quickly, lose no key and pass none twice.
#
#   classroom_test.sh SUITE_DIR COMPARE_TOOL
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.
set -uo pipefail

suite=$(cd "$1" && pwd)
compare=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/x_session.sh"
require_tools Xvfb xdotool import convert
lsan="LSAN_OPTIONS=fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

start_session classroom
start_xvfb 1366x768

make_dir() {
  rm -rf "$1"
  mkdir -p "$1"
  copy_data_files "$1"
  printf ' 0\n 0\n 0\n 0\n' >"$1/ZEMOPATH.TXT"
}

# The headless runner's shot (as PPM $1) of keys $2, with the runner's arguments after them.
headless_shot() {
  local name=$1 keys=$2
  shift 2
  make_dir "$work/headless"
  "$suite/voltwise-headless" --dir "$work/headless" --keys "$keys" --shot "$work/$name.png" "$@" ||
    fail "the headless run of $keys failed"
  convert "$work/$name.png" -depth 8 "ppm:$work/$name.ppm" || fail "cannot read the headless shot"
}

# Starts ZEMOMENU in a fresh folder with arguments $@ (the environment in $env) and finds its
# window, titled "Voltwise - $title".
start_program() {
  make_dir "$work/run"
  (cd "$work/run" && exec env "${env[@]}" "$lsan" "$suite/ZEMOMENU" "$@") >"$work/app.log" 2>&1 &
  app_pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --name "^Voltwise - $title\$" | head -n 1)
  [ -n "$win" ] || fail "no window titled \"Voltwise - $title\": $(cat "$work/app.log")"
  timeout 10 xdotool windowfocus --sync "$win" || fail "the window takes no focus"
  sleep 0.3
}

# The window shows the keys' effect within a frame or two; allow it a few seconds.
matches() {
  local _
  for _ in $(seq 25); do
    import -window "$win" -depth 8 "ppm:$work/window.ppm" 2>"$work/import.log" &&
      "$compare" "$work/window.ppm" "$work/$1.ppm" >"$work/compare.log" 2>&1 && return 0
    sleep 0.2
  done
  cat "$work/compare.log" "$work/import.log" >&2
  return 1
}

mkdir -p "$work/xdg" "$work/documents" "$work/home"
echo "XDG_DOCUMENTS_DIR=\"$work/documents\"" >"$work/xdg/user-dirs.dirs"
env=(HOME="$work/home" XDG_CONFIG_HOME="$work/xdg")

# A lesson: the page with its keys played; with --stay, M and Escape give it again from its start.
headless_shot lesson '{DOWN}++{IDLE 3}' --open zener
title="Zener diode"
start_program --open zener --keys '{DOWN}++' --stay
matches lesson || fail "the lesson's page differs from the headless shot"
for key in m Escape; do
  xdotool key "$key"
  sleep 0.5
  [ "$(title)" = "Voltwise - Zener diode" ] || fail "$key on a lesson's page led to \"$(title)\""
  matches lesson || fail "after $key the lesson's page is not the page from its start"
done
stop_app

# F8 on the frequency counter: its data in the documents folder, and the title says where.
title="Computer as frequency counter"
start_program --open computer-as-frequency-counter
sleep 2.5
xdotool key F8
title_becomes "*saved $work/documents/voltwise-computer-as-frequency-counter-*.csv*" ||
  fail "after F8 the title is \"$(title)\""
saved=$(find "$work/documents" -name 'voltwise-computer-as-frequency-counter-*.csv')
[[ "$(basename "$saved")" =~ ^voltwise-computer-as-frequency-counter-[0-9]{8}-[0-9]{6}\.csv$ ]] ||
  fail "F8 saved \"$saved\""
header=$(head -n 1 "$saved" | tr -d '\r')
[ "$header" = "time (s),frequency (Hz)" ] || fail "the data's header is \"$header\""
[ "$(wc -l <"$saved")" -ge 2 ] || fail "the data has no readings: $(cat "$saved")"
stop_app

# A documents folder in which no file can be made, even by root (a folder of /proc): the title
# says so, no file is left anywhere, and the page goes on as before.
rm "$saved"
echo "XDG_DOCUMENTS_DIR=\"/proc/self\"" >"$work/xdg/user-dirs.dirs"
start_program --open computer-as-frequency-counter
sleep 2.5
xdotool key F8
title_becomes "Voltwise - Computer as frequency counter - /proc/self/voltwise-computer-as-frequency-counter-*" ||
  fail "F8 into a folder that cannot be written: the title is \"$(title)\""
title_becomes "Voltwise - Computer as frequency counter" || fail "the title stays \"$(title)\""
[ -z "$(find "$work" -name '*voltwise-computer-as-frequency-counter-*')" ] ||
  fail "a data file was left: $(find "$work" -name '*voltwise-*.csv')"
xdotool key m
title_becomes "Voltwise - Main menu" || fail "after the failed F8, M led to \"$(title)\""
stop_app
echo "XDG_DOCUMENTS_DIR=\"$work/documents\"" >"$work/xdg/user-dirs.dirs"

# Pause and F9 while the menu hands over to the zener program, and six times quickly on the page
# (and once more, with a key to end it): the page as after the same keys without them.
headless_shot paused '{HOME}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{ENTER}{DOWN}++-+' ZEMOMENU
title="Main menu"
start_program
xdotool key --delay 30 Home Down Down Down Down Down Down Down Down Down Return F9 Pause Down plus plus
xdotool key --delay 20 Pause F9 Pause F9 F9 Pause minus
xdotool key --delay 20 F9 F9 F9 F9 F9 F9 F9 plus
title_becomes "Voltwise - Zener diode" || fail "after the pauses the title is \"$(title)\""
matches paused || fail "with Pause and F9 among the keys, the page differs from the same keys without"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/app.log")"
echo "classroom: lessons, F8 and pauses in the window"
