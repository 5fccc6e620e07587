#!/usr/bin/env bash
# Installs what building and running need, builds, then starts the window (no arguments) or
# faldrane-cli ARGS.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/install.sh" build
bash "$top/scripts/build.sh" >&2
if [ $# -eq 0 ]; then
  exec "$top/build/faldrane"
else
  exec "$top/build/faldrane-cli" "$@"
fi
