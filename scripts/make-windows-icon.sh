#!/usr/bin/env bash
# Makes data/icons/wayloom.ico, the program's Windows icon (the .exe's icon
# resource 1, the tray and the installer), from the hicolor PNGs: 16, 24,
# 32, 48, 64 and 128 pixels as 32-bit colour bitmaps, 256 as PNG, as
# Windows expects; and data/windows/installer-side.bmp, the picture beside
# the installer's last page (164 x 314, the 128-pixel icon on the
# dashboard's dark background). Run it after changing the PNGs and commit
# the results. Needs icotool (Debian package icoutils) and netpbm.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v icotool >/dev/null || { echo "icotool is missing: apt-get install icoutils" >&2; exit 1; }
command -v pamcomp >/dev/null || { echo "netpbm is missing: apt-get install netpbm" >&2; exit 1; }
png() { echo "data/icons/hicolor/$1x$1/apps/korvel-companion.png"; }
icotool --create --output=data/icons/wayloom.ico \
  $(png 16) $(png 24) $(png 32) $(png 48) $(png 64) $(png 128) --raw="$(png 256)"
icotool --list data/icons/wayloom.ico

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ppmmake '#0e1116' 164 314 >"$work/background.ppm"
pngtopam -alphapam "$(png 128)" >"$work/icon.pam"
pamcomp -xoff=18 -yoff=72 "$work/icon.pam" "$work/background.ppm" | ppmtobmp -bpp=24 >data/windows/installer-side.bmp
