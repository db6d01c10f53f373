#!/usr/bin/env bash
# Draws the web app's icons (platform/web/site/icon-192.png, icon-512.png) from the suite's icon
# packaging/voltwise.svg with Debian's chromium. Run it after changing the SVG and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 192 512; do
  printf '<!doctype html><body style="margin:0"><img src="file://%s/packaging/voltwise.svg" width="%s" height="%s" style="display:block"></body>' \
    "$root" "$size" "$size" >"$tmp/icon.html"
  chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --default-background-color=00000000 \
    --window-size="$size,$size" --screenshot="$root/platform/web/site/icon-$size.png" "file://$tmp/icon.html" 2>/dev/null
done
