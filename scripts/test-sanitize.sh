#!/usr/bin/env bash
# Builds the programs and every test with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the tests with ctest (arguments go to ctest). The Qt window is left out.
# Then the tests of the code that runs threads (core, and faldrane-cli through its tests) are
# built with ThreadSanitizer into build-tsan/ and run. Both are built at -O1 with line tables
# only: enough for the sanitizers' reports, and the stage takes 6 minutes on two cores, not 10.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh build test
bash scripts/configure.sh asan
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest --output-on-failure -j"$(nproc)" "$@")

bash scripts/configure.sh tsan
cmake --build build-tsan -j"$(nproc)" --target core_tests cli_tests faldrane-cli
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
build-tsan/tests/core/core_tests --gtest_brief=1
build-tsan/tests/cli/cli_tests --gtest_brief=1
