#!/usr/bin/env bash
# Cross-builds the Windows x86-64 program with mingw-w64 and runs its
# tests under Wine: the libraries first (scripts/windows-deps.sh, cached in
# build/windows-deps), then the windows preset.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/windows-deps.sh
cmake --preset windows
nice cmake --build --preset windows
ctest --preset windows --parallel 2
