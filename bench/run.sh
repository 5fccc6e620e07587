#!/usr/bin/env bash
# Installs what is missing, builds into build/, then runs every performance comparison and
# prints each target's ratio (exit status 1 when one is missed). Options go to compare.py and to
# first_frame.py, the window's first frame (--runs N, --rounds N, --dir FOLDER, --build FOLDER).
# Then how db list and db merge grow from 10,000 to 1,000,000 lines (db_scaling.py). Then the
# emulator image's speed in mGBA on the SNES benchmark programs and the CPU exerciser (gba-speed,
# targets in docs/performance.md).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/install.sh" build test bench
bash "$top/scripts/build.sh" >/dev/null
status=0
python3 "$top/bench/compare.py" --build "$top/build" "$@" || status=$?
echo
python3 "$top/bench/first_frame.py" --build "$top/build" "$@" || status=1
echo
echo "db list and db merge from 10,000 to 1,000,000 lines:"
python3 "$top/bench/db_scaling.py" --build "$top/build" || status=1
shopt -s nullglob
roms=("$top"/build/bench/roms/*.sfc "$top"/build/tests/snes/roms/exerciser_*.sfc)
echo
echo "The emulator image's SNES machine in mGBA against the judge (a real SNES is 1.0):"
"$top/build/bench/gba-speed" "${roms[@]}" || status=1
exit "$status"
