#!/usr/bin/env bash
# Cross-builds the in-process tests (core, store, the build, the dialog logic) for 64-bit ARM
# Linux into build-arm64/ (the arm64 preset, on libdeflate cross-built into build-arm64/deps/)
# and runs them under qemu-user. The command-line and fault tests start programs of their own,
# which qemu-user does not follow; they run natively.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh build arm64
bash scripts/build-deps.sh arm64 "$PWD/build-arm64/deps"
bash scripts/configure.sh arm64
cmake --build build-arm64 -j"$(nproc)" --target core_tests store_tests ui_tests app_tests
cd build-arm64
# Only the programs built above: the others are listed by ctest as "..._NOT_BUILT".
ctest --output-on-failure -j"$(nproc)" -E '_NOT_BUILT$' "$@"
echo "all ARM64 tests passed"
