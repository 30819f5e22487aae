#!/usr/bin/env bash
# Makes data/icons/wayloom.ico, the program's Windows icon (the .exe's icon
# resource 1, the tray and the installer), from the hicolor PNGs: 16, 24,
# 32, 48, 64 and 128 pixels as 32-bit colour bitmaps, 256 as PNG, as
# Windows expects. Run it after changing the PNGs and commit the result.
# Needs icotool (Debian package icoutils).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v icotool >/dev/null || { echo "icotool is missing: apt-get install icoutils" >&2; exit 1; }
png() { echo "data/icons/hicolor/$1x$1/apps/korvel-companion.png"; }
icotool --create --output=data/icons/wayloom.ico \
  $(png 16) $(png 24) $(png 32) $(png 48) $(png 64) $(png 128) --raw="$(png 256)"
icotool --list data/icons/wayloom.ico
