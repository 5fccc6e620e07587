#!/bin/sh
# Drives the real program on an X display, from the keyboard:
# 1. in an empty folder: finds its window by the title "Faldrane", presses Enter (which must
#    do nothing) and Esc (which ends it without writing anything);
# 2. in a folder whose "faldrane.ini" remembers one game: Shift+Tab from the list reaches "!!",
#    Enter builds, and the program ends having written the image, the database and "savelist".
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

# Phase 2. Override files stand in for the built-in pieces, so the image's layout is known.
printf 'EMUL' > faldrane_debug.bin
for f in background.bin background.pal font.bin font.pal; do printf 'DATA' > "$f"; done
mkdir roms
printf 'ROMDATA-ROMDATA-' > roms/game.smc
printf '[romlist]\ncount=1\n0=%s/roms/game.smc\n' "$folder" > faldrane.ini
"$program" &
pid=$!
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Faldrane$' | head -1)
[ -n "$id" ] || { echo "no window in phase 2"; kill "$pid"; exit 1; }
xdotool windowfocus --sync "$id"
xdotool key --window "$id" shift+Tab
xdotool key --window "$id" Return
for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the build did not close the window"; kill "$pid"; exit 1; fi
wait "$pid"
[ -f Faldrane.GBA ] || { echo "no image"; exit 1; }
# 4 emulator bytes, 4 pieces of 4 + 4 bytes, the count, one header and 16 bytes of ROM data.
size=$(wc -c < Faldrane.GBA)
[ "$size" -eq $((4 + 32 + 4 + 64 + 16)) ] || { echo "image of $size bytes"; exit 1; }
grep -q 'game' faldrane.dat || { echo "database without the game"; exit 1; }
grep -q '^savelist=1' faldrane.ini || { echo "savelist not written"; exit 1; }
echo "ok"
