#!/bin/sh
# Starts the program without a desktop session: it must end at once with status 1, saying that
# the window needs one (and not what Qt's platform plugins lack).
# Usage: without_display.sh PROGRAM
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" 2>&1)
status=$?
echo "$out"
[ "$status" -eq 1 ] || { echo "exit status $status"; exit 1; }
echo "$out" | grep -q 'the window needs a desktop session' || { echo "no word of the desktop session"; exit 1; }
echo "$out" | grep -qi 'plugin' && { echo "Qt's plugin error shows"; exit 1; }
exit 0
