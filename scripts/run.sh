#!/usr/bin/env bash
# Installs what the build needs, builds the program and starts it.
# Arguments are passed on (for example: -no-browser, -config FOLDER).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release
cmake --build --preset release --target korvel-companion
exec build/release/src/main/korvel-companion "$@"
