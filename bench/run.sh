#!/usr/bin/env bash
# Installs what is missing, builds into build/, then runs every performance comparison and
# prints each target's ratio (exit status 1 when one is missed). Options go to compare.py
# (--runs N, --dir FOLDER, --build FOLDER).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/install.sh" build bench
bash "$top/scripts/build.sh" >/dev/null
exec python3 "$top/bench/compare.py" --build "$top/build" "$@"
