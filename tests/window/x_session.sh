# shellcheck shell=bash
# Sourced by the window tests and the measuring tools: a scratch folder, a private X server
# (Xvfb) and the program under test, all taken down on exit. The sourcing script sets `suite`
# (the folder of the suite's programs) first.
# shellcheck disable=SC2154 # suite is the sourcing script's
#
#   require_tools TOOL...        exit 77 (skipped) naming the first one missing
#   start_session NAME           makes $work; cleans up on exit
#   start_xvfb WxH               a private X server of that size; exports DISPLAY
#   copy_data_files DIR          the suite's data files (not its programs) into DIR
#   stop_app                     ends the program started in the background as $app_pid

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
}

xvfb_pid=""
app_pid=""
stop_app() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  fi
}

end_session() {
  stop_app
  local pid
  for pid in $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

start_session() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/voltwise-$1.XXXXXX")
  trap end_session EXIT
}

# Xvfb picks a free display itself and tells us which. Arguments after the size go to Xvfb; a
# second server may be started beside the first (each is taken down on exit).
start_xvfb() {
  local display="" size=$1
  shift
  rm -f "$work/displayfd"
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" 3>"$work/displayfd" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid="$xvfb_pid $!"
  read -r -t 20 display <"$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$display"
}

copy_data_files() {
  local f
  for f in "$suite"/*; do
    if [ -f "$f" ] && [ ! -x "$f" ]; then cp "$f" "$1/"; fi
  done
}

# The title of the window in $win.
title() { xdotool getwindowname "$win" 2>/dev/null; }
# Waits up to five seconds for the title to match a shell pattern.
title_becomes() {
  local _
  for _ in $(seq 25); do
    # shellcheck disable=SC2254
    case "$(title)" in $1) return 0 ;; esac
    sleep 0.2
  done
  return 1
}
