#!/usr/bin/env bash
# Cross-builds the Windows programs and tests with MinGW-w64 into build-win/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DFALDRANE_GUI=OFF -DFALDRANE_BENCH=OFF >/dev/null
cmake --build build-win -j"$(nproc)"
