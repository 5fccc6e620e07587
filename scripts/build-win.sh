#!/usr/bin/env bash
# Cross-builds the Windows programs and tests with MinGW-w64 into build-win/ (the windows
# preset), on libpng, minizip and libdeflate cross-built into build-win/deps/
# (scripts/build-deps.sh) the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-deps.sh windows "$PWD/build-win/deps"
bash scripts/configure.sh windows
cmake --build build-win -j"$(nproc)"
