#!/usr/bin/env bash
# Installs the suite two ways from an existing build and starts it from there:
#   1. cmake --install to a prefix, made read-only: the launcher gives the user a working folder;
#   2. the Debian package built by CPack, installed into a scratch root with dpkg, then removed.
#   tools/package_test.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "${1:?usage: package_test.sh BUILD_DIR}")
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

check_start() {  # launcher, label
  local home="$work/home-$2"
  mkdir -p "$home"
  HOME="$home" XDG_STATE_HOME="" "$1" --headless --keys "{DOWN}{DOWN}" --shot "$work/$2.png" ZEMOMENU \
    || fail "$2: the headless runner did not start from the installation"
  [ -s "$work/$2.png" ] || fail "$2: no picture"
  [ -f "$home/.local/state/voltwise/ZEMOPATH.TXT" ] || fail "$2: no working folder with a hand-off file"
  # A headless run leaves the user's hand-off file as it was; a page opens by name.
  local before
  before=$(cat "$home/.local/state/voltwise/ZEMOPATH.TXT")
  HOME="$home" XDG_STATE_HOME="" "$1" --headless --keys "{DOWN}{DOWN}{ENTER}" ZEMOMENU >/dev/null 2>&1 || true
  HOME="$home" XDG_STATE_HOME="" "$1" --headless --open zener --text "$work/$2.txt" \
    || fail "$2: --open zener failed"
  grep -q "ZENER DIODE" "$work/$2.txt" || fail "$2: --open zener did not open the zener page"
  [ "$(cat "$home/.local/state/voltwise/ZEMOPATH.TXT")" = "$before" ] \
    || fail "$2: a headless run changed the hand-off file in the working folder"
}

# The programs: one executable under four names, stripped, and the whole package small.
check_programs() {  # lib/voltwise folder, label
  local real
  real=$(find "$1" -maxdepth 1 -type f -name 'ZEMO*' | wc -l)
  [ "$real" -eq 1 ] || fail "$2: $real program executables, not one under four names"
  for p in ZEMOMENU ZEMOJ001 ZEMOE001 ZEMOF001; do
    [ "$(readlink -f "$1/$p")" = "$(readlink -f "$1/ZEMOMENU")" ] || fail "$2: $p is not ZEMOMENU"
  done
  if command -v file >/dev/null; then
    for p in ZEMOMENU voltwise-headless; do
      case "$(file -L "$1/$p")" in
        *"not stripped"*) fail "$2: $p is not stripped" ;;
      esac
    done
  fi
}

# 1. cmake --install, read-only.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/voltwise lib/voltwise/voltwise-headless share/voltwise/ZEMOPATH.TXT \
         share/applications/voltwise.desktop share/icons/hicolor/scalable/apps/voltwise.svg \
         share/man/man6/voltwise.6; do
  [ -e "$work/prefix/$f" ] || fail "install: $f missing"
done
chmod -R a-w "$work/prefix"
check_start "$work/prefix/bin/voltwise" prefix
[ -f "$work/prefix/share/doc/voltwise/copyright" ] || fail "install: the copyright file is missing"

# 2. The Debian package in a scratch root.
if ! command -v dpkg >/dev/null || ! command -v cpack >/dev/null; then
  echo "dpkg or cpack missing: the package part is skipped"
  exit 0
fi
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/_CPack_Packages/../*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || deb=$(ls "$work"/*.deb | head -n1)
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
force=(--force-depends --force-script-chrootless --force-not-root)
dpkg --root="$root" --log=/dev/null "${force[@]}" -i "$deb" >/dev/null 2>&1 || fail "dpkg -i failed"
[ -x "$root/usr/bin/voltwise" ] || fail "package: /usr/bin/voltwise missing"
check_programs "$root/usr/lib/voltwise" package
grep -q "MIT" "$root/usr/share/doc/voltwise/copyright" || fail "package: no licence in its copyright file"
# Stripped, the programs are well under a megabyte each (a sanitizer build a few); a package of
# more than 8 MB carries debugging information or copies.
size_kb=$(($(stat -c %s "$deb") / 1024))
[ "$size_kb" -le 8192 ] || fail "package: $size_kb KB"
echo "package: $size_kb KB"
check_start "$root/usr/bin/voltwise" deb
dpkg --root="$root" --log=/dev/null "${force[@]}" -r voltwise >/dev/null || fail "dpkg -r failed"
left=$( (find "$root/usr" -type f 2>/dev/null || true) | wc -l)
[ "$left" -eq 0 ] || fail "package: $left files left after removal"
echo "package test: install, start and removal all clean"
