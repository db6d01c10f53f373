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
  # The main menu keeps its last entry in the user's own folder.
  HOME="$home" XDG_STATE_HOME="" "$1" --headless --keys "{DOWN}{DOWN}{ENTER}" ZEMOMENU >/dev/null 2>&1 || true
  grep -qx " 2" <(sed -n 2p "$home/.local/state/voltwise/ZEMOPATH.TXT") \
    || fail "$2: the hand-off file in the working folder was not written"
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
check_start "$root/usr/bin/voltwise" deb
dpkg --root="$root" --log=/dev/null "${force[@]}" -r voltwise >/dev/null || fail "dpkg -r failed"
left=$( (find "$root/usr" -type f 2>/dev/null || true) | wc -l)
[ "$left" -eq 0 ] || fail "package: $left files left after removal"
echo "package test: install, start and removal all clean"
