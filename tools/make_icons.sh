#!/usr/bin/env bash
# Renders the program's icon (the scalable SVG of its hicolor tree) into the PNG
# sizes of the hicolor theme. The PNGs are committed; run this again after
# changing the SVG. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
src=data/icons/hicolor/scalable/apps/korvel-companion.svg
for size in 16 22 24 32 48 64 128 256; do
  out=data/icons/hicolor/${size}x${size}/apps
  mkdir -p "$out"
  rsvg-convert --width "$size" --height "$size" "$src" --output "$out/korvel-companion.png"
done
