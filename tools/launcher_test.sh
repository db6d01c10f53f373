#!/usr/bin/env bash
# The launcher (bin/voltwise) of an installed suite: where the working folder goes, which paths
# are whose, and what it repairs there.
#   tools/launcher_test.sh BUILD_DIR
set -uo pipefail
build=$(readlink -f "${1:?usage: launcher_test.sh BUILD_DIR}")
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "launcher test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install failed"
# One of the family's other programs, installed beside the suite's own.
printf '#!/bin/sh\npwd >started.txt\n' >"$work/prefix/lib/voltwise/ZEMOA001"
chmod +x "$work/prefix/lib/voltwise/ZEMOA001"
chmod -R a-w "$work/prefix"
voltwise="$work/prefix/bin/voltwise"
home="$work/home"
mkdir -p "$home" "$work/here"
run() { (cd "$work/here" && env -u XDG_STATE_HOME HOME="$home" "$@"); }
state="$home/.local/state/voltwise"

# Relative paths given to the runner are the caller's, not the working folder's.
run "$voltwise" --headless --keys "{DOWN}" --shot rel.png --port-log rel.log ZEMOMENU ||
  fail "the runner did not start"
[ -s "$work/here/rel.png" ] && [ -f "$work/here/rel.log" ] || fail "relative --shot/--port-log went elsewhere"
[ ! -e "$state/rel.png" ] || fail "the picture went to the working folder"
# A --dir of the caller's wins over the working folder.
mkdir -p "$work/here/mine"
cp "$state"/ZEMOPATH.TXT "$state"/ZEMOBIN "$state"/ZEMORES1 "$state"/ZEMORES2 "$work/here/mine/"
printf ' 0\n 2\n' >"$work/here/mine/ZEMOPATH.TXT"  # short: only a run in ./mine fails on it
out=$(run "$voltwise" --headless --dir mine --keys "{DOWN}{DOWN}{ENTER}" ZEMOMENU 2>&1)
case "$out" in *ZEMOPATH.TXT*) ;; *) fail "--dir mine did not run in ./mine: $out" ;; esac
# The launcher passes --open on to the program.
run "$voltwise" --open nothing >"$work/out" 2>&1
[ $? -eq 2 ] && grep -q zener-diode "$work/out" || fail "--open nothing: $(cat "$work/out")"

# An outside program installed beside the programs is started, in the working folder.
run "$voltwise" --headless --keys "{HOME}{ENTER}" ZEMOMENU || fail "starting ZEMOA001 failed"
[ "$(cat "$state/started.txt" 2>/dev/null)" = "$state" ] || fail "ZEMOA001 beside the programs was not started"

# A relative XDG_STATE_HOME is ignored; an absolute one is used.
(cd "$work/here" && HOME="$home" XDG_STATE_HOME=relative "$voltwise" --folder >"$work/out") || fail "--folder failed"
[ "$(cat "$work/out")" = "$state" ] || fail "a relative XDG_STATE_HOME was used: $(cat "$work/out")"
[ ! -e "$work/here/relative" ] || fail "a relative XDG_STATE_HOME made a folder"
(cd "$work/here" && HOME="$home" XDG_STATE_HOME="$work/xdg" "$voltwise" --folder >"$work/out")
[ "$(cat "$work/out")" = "$work/xdg/voltwise" ] || fail "XDG_STATE_HOME was not used"

# No HOME: one line, status 1, nothing made at /.local.
out=$(cd "$work/here" && env -u HOME -u XDG_STATE_HOME "$voltwise" --folder 2>&1)
status=$?
[ $status -eq 1 ] && [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "without HOME: status $status, \"$out\""
case "$out" in *HOME*) ;; *) fail "without HOME the line does not say so: $out" ;; esac

# --folder prints the path as it is, backslashes and all.
odd="$work/back\\slash \\n home"
mkdir -p "$odd"
(cd "$work/here" && env -u XDG_STATE_HOME HOME="$odd" "$voltwise" --folder >"$work/out")
[ "$(cat "$work/out")" = "$odd/.local/state/voltwise" ] || fail "--folder mangled the path: $(cat "$work/out")"

# --help: the usage on standard output, status 0; anything else: status 2.
run "$voltwise" --help >"$work/out" 2>&1 || fail "--help did not end with status 0"
grep -q '^usage: voltwise' "$work/out" || fail "--help printed no usage"
run "$voltwise" --bogus >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown option did not end with status 2"

# A dangling link at the hand-off file, and links to installed files that are gone, are repaired.
rm -f "$state/ZEMOPATH.TXT"
ln -s "$work/gone/ZEMOPATH.TXT" "$state/ZEMOPATH.TXT"
ln -s "$work/prefix/share/voltwise/ZEMOOLD" "$state/ZEMOOLD"
ln -sf "$work/old-prefix/lib/voltwise/ZEMOMENU" "$state/ZEMOMENU"
run "$voltwise" --headless --keys "{DOWN}" ZEMOMENU || fail "a dangling hand-off link stopped the start"
[ -f "$state/ZEMOPATH.TXT" ] && [ ! -L "$state/ZEMOPATH.TXT" ] || fail "the hand-off file was not put back"
[ ! -L "$state/ZEMOOLD" ] || fail "a link to a removed data file was left"
[ "$(readlink "$state/ZEMOMENU")" = "$(readlink "$state/ZEMOJ001" | sed 's/ZEMOJ001$/ZEMOMENU/')" ] ||
  fail "the link to the program was not repaired"

# A link to a file elsewhere where the hand-off file should be is never written through: the
# link makes way for a file of the working folder, and the target is left as it was.
rm -f "$state/ZEMOPATH.TXT"
: >"$work/elsewhere"
chmod 0444 "$work/elsewhere"
ln -s "$work/elsewhere" "$state/ZEMOPATH.TXT"
run "$voltwise" --folder >/dev/null || fail "a linked hand-off file stopped the start"
[ ! -s "$work/elsewhere" ] && [ "$(stat -c %a "$work/elsewhere")" = 444 ] ||
  fail "the hand-off file's link was written through"
[ -f "$state/ZEMOPATH.TXT" ] && [ ! -L "$state/ZEMOPATH.TXT" ] && [ -s "$state/ZEMOPATH.TXT" ] ||
  fail "the linked hand-off file was not replaced by a file of its own"

# Six launches at once on a fresh folder, thirty times: every one starts, says nothing, and
# the folder ends whole with no temporary left.
for round in $(seq 30); do
  fresh="$work/fresh$round"
  mkdir -p "$fresh"
  for i in 1 2 3 4 5 6; do
    (cd "$work/here" && HOME="$work/unused" XDG_STATE_HOME="$fresh" "$voltwise" --folder \
      >/dev/null 2>"$work/err$i"; echo $? >"$work/status$i") &
  done
  wait
  for i in 1 2 3 4 5 6; do
    [ "$(cat "$work/status$i")" = 0 ] && [ ! -s "$work/err$i" ] ||
      fail "launch $i of 6 at once (round $round): status $(cat "$work/status$i"): $(cat "$work/err$i")"
  done
  cmp -s "$fresh/voltwise/ZEMOPATH.TXT" "$work/prefix/share/voltwise/ZEMOPATH.TXT" ||
    fail "six launches at once (round $round) left a wrong hand-off file"
  temporaries=("$fresh"/voltwise/.[!.]*)
  [ ! -e "${temporaries[0]}" ] ||
    fail "six launches at once (round $round) left temporaries: $(ls -A "$fresh/voltwise")"
done

# Runs a command with folder $1 read-only: on a read-only mount of its own for root (whom
# permissions do not stop), else with the folder's write permission taken away.
with_read_only() {
  local dir=$1 status
  shift
  if [ "$(id -u)" -eq 0 ]; then
    unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' \
      sh "$dir" "$@"
    return
  fi
  chmod a-w "$dir"
  "$@"
  status=$?
  chmod u+w "$dir"
  return $status
}

# A working folder already set up starts when it is read-only: nothing in it is renewed.
with_read_only "$state" env -u XDG_STATE_HOME HOME="$home" "$voltwise" --headless --keys "{DOWN}" \
  ZEMOMENU >"$work/out" 2>&1 ||
  fail "a read-only working folder that is set up did not start: $(cat "$work/out")"

# A working folder that cannot be made: one line in the launcher's words naming the folder.
: >"$work/a-file"
mkdir -p "$work/locked"
for xdg in "$work/a-file" "$work/a-file/below" "$work/locked"; do
  out=$(with_read_only "$work/locked" env HOME="$home" XDG_STATE_HOME="$xdg" "$voltwise" --folder 2>&1)
  status=$?
  [ $status -eq 1 ] && [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] ||
    fail "XDG_STATE_HOME=$xdg: status $status, \"$out\""
  case "$out" in
    "voltwise: cannot make the working folder $xdg/voltwise: "*) ;;
    *) fail "XDG_STATE_HOME=$xdg: \"$out\"" ;;
  esac
done
echo "launcher test: all passed"
