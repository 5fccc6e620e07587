#!/usr/bin/env bash
# Cross-builds the in-process tests (core, store, the build, the CRC paths, the dialog logic) for 64-bit ARM
# Linux into build-arm64/ and runs them under qemu-user, so that the ARMv8 CRC32-instruction path
# is held against the portable one as the x86-64 paths are. The command-line and fault tests
# start programs of their own, which qemu-user does not follow; they run natively.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh build arm64
cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DFALDRANE_TESTS=ON -DFALDRANE_GUI=OFF -DFALDRANE_BENCH=OFF >/dev/null
cmake --build build-arm64 -j"$(nproc)" --target core_tests store_tests perf_tests ui_tests app_tests
cd build-arm64
# Only the programs built above: the others are listed by ctest as "..._NOT_BUILT".
ctest --output-on-failure -j"$(nproc)" -E '_NOT_BUILT$' "$@"
# The path under test must be the one the emulated CPU runs.
qemu-aarch64 -L /usr/aarch64-linux-gnu tests/perf/perf_tests --gtest_list_tests | grep -q 'armv8_crc' ||
  { echo "the ARMv8 CRC path was not offered under the emulator" >&2; exit 1; }
echo "all ARM64 tests passed"
