#!/usr/bin/env bash
# Configures the build tree of a preset of CMakePresets.json (default, windows, arm64, asan,
# tsan, fuzz); its output goes to configure.log in the tree and is shown when it fails.
#   scripts/configure.sh PRESET [CMAKE ARGUMENTS...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: scripts/configure.sh PRESET [CMAKE ARGUMENTS...]}
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --preset "$preset" "$@" >"$log" 2>&1; then
  cat "$log" >&2
  echo "configure: the $preset preset failed" >&2
  exit 1
fi
dir=$(sed -n 's/^-- Build files have been written to: //p' "$log" | tail -n1)
[ -z "$dir" ] || cp "$log" "$dir/configure.log"
