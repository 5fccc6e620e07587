#!/usr/bin/env bash
# Cross-builds the Windows programs and tests with MinGW-w64 into build-win/, on libpng and
# minizip cross-built into build-win/deps/ (scripts/build-win-deps.sh) the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-win-deps.sh
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DFALDRANE_WIN_DEPS="$PWD/build-win/deps" -DCMAKE_BUILD_TYPE=Release -DFALDRANE_GUI=OFF -DFALDRANE_BENCH=OFF >/dev/null
cmake --build build-win -j"$(nproc)"
