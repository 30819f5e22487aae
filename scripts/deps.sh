#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  libssl-dev zlib1g-dev
  libcurl4-openssl-dev nlohmann-json3-dev libre2-dev libsodium-dev
  libqrencode-dev libpng-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost1.81-dev ccache
  lua5.1 lua-busted lua-check luajit wrk curl xdg-utils python3 procps time
  chromium
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev librsvg2-bin
  xvfb xdotool x11-apps x11-utils openbox dpkg-dev file dbus-daemon python3-gi
)
# Node and npm for the browser tests, unless a Node is already installed.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser tests' npm packages, pinned by e2e/package-lock.json. The
# browser itself is Debian's chromium, so Playwright downloads none.
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -f "$root/e2e/node_modules/.package-lock.json" ] ||
   ! cmp -s "$root/e2e/package-lock.json" "$root/e2e/node_modules/.kv-lock"; then
  (cd "$root/e2e" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error &&
   cp package-lock.json node_modules/.kv-lock)
fi
