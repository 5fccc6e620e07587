#!/bin/sh
# The Windows resources' icons are the ones the drawing code gives today:
#   icons_drawn.sh RENDER-ICONS COMMITTED-FOLDER
# After a change of the drawings: faldrane-render-icons --ico ui/win32/icons
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" --ico "$work" 2>/dev/null
for icon in main.ico add.ico remove.ico; do
  cmp "$work/$icon" "$2/$icon" || { echo "$2/$icon differs from the drawing: faldrane-render-icons --ico $2" >&2; exit 1; }
done
