#!/usr/bin/env bash
# Configures and builds the Linux programs and tests into build/ (the default preset).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/configure.sh default
cmake --build build -j"$(nproc)"
