#!/usr/bin/env bash
# Installs what building and the tests need, builds, and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh build test
bash scripts/build.sh
cd build
ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
