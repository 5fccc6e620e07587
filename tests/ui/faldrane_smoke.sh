#!/bin/sh
# Starts the real program in an empty folder on an X display, finds its window by the title
# "Faldrane", presses Enter (which must do nothing) and Esc (which ends it without writing).
# Usage: faldrane_smoke.sh PROGRAM   (run under xvfb-run)
set -u
program=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
"$program" &
pid=$!
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Faldrane$' | head -1)
if [ -z "$id" ]; then
  echo "no window titled Faldrane"; kill "$pid"; exit 1
fi
xdotool windowfocus --sync "$id"
xdotool key --window "$id" Return
sleep 0.5
if ! kill -0 "$pid" 2>/dev/null; then
  echo "Enter ended the program"; exit 1
fi
xdotool key --window "$id" Escape
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
for f in faldrane.ini faldrane.dat Faldrane.GBA; do
  [ ! -e "$f" ] || { echo "$f was written"; exit 1; }
done
echo "ok"
