#!/usr/bin/env bash
# Cross-builds the Windows programs into build-win/ and tests them under Wine:
#   1. the cross-built test programs, with ctest;
#   2. faldrane-cli.exe against the Linux faldrane-cli: the same inputs give the same image
#      bytes, and "faldrane.dat" differs only in its CR LF line ends; names beyond the ANSI code
#      page; a zip archive of ROMs; the menu graphics converter (gfx) gives the same blocks
#      and pictures;
#   3. the real window under Xvfb (tests/win32/window_driver): a drop, "!!", the closing,
#      and a screenshot into build-win/screenshot-win32.png.
# The Linux build is $FALDRANE_LINUX_BUILD (default build/); its faldrane-cli is brought up to
# date first, so that both programs embed the same pieces. Every Windows program runs through
# cmake/wine-run.sh in the build tree's own prefix (build-win/wine-prefix, made on first use), as
# the cross-built tests do.
set -euo pipefail
# Every Wine process here runs without address randomisation, as the cross-built tests do (see
# cmake/mingw-w64-x86_64.cmake): with it, one Wine start in a few thousand fails at once.
if [ -z "${FALDRANE_WINE_NO_RANDOMIZE:-}" ]; then
  export FALDRANE_WINE_NO_RANDOMIZE=1
  exec setarch x86_64 -R bash "$0" "$@"
fi
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${FALDRANE_LINUX_BUILD:-build}

bash scripts/install.sh build windows wine
bash scripts/build-win.sh
if [ -f "$linux_build/CMakeCache.txt" ]; then
  cmake --build "$linux_build" --target faldrane-cli >/dev/null
else
  bash scripts/build.sh
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/faldrane-wine.XXXXXX")
export WINEPREFIX=$root/build-win/wine-prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_run=("$root/cmake/wine-run.sh" "$WINEPREFIX")
xvfb_pid=""
cleanup() {
  # Only our own prefix's server is stopped; other Wine sessions are left alone.
  [ ! -e "$WINEPREFIX/.ready" ] || wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and reports it.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

echo "== cross-built tests under Wine"
(cd build-win && ctest --output-on-failure --no-tests=error --timeout 300 -j"$(nproc)")

echo "== faldrane-cli.exe under Wine against the Linux build"
make_inputs() { # folder
  python3 - "$1" <<'PY'
import os, struct, sys
folder = sys.argv[1]
os.makedirs(os.path.join(folder, "roms"), exist_ok=True)
def noise(n, seed):
    x, out = seed * 2654435761 % 2**32 or 1, bytearray()
    for _ in range(n):
        x ^= (x << 13) & 0xFFFFFFFF; x ^= x >> 17; x ^= (x << 5) & 0xFFFFFFFF
        out.append(x & 0xFF)
    return out
def lorom(title, size, seed, sram):
    rom = noise(size, seed)
    rom[0x7FC0:0x7FD5] = title.ljust(21).encode()
    rom[0x7FD5] = 0x20; rom[0x7FD8] = 3 if sram else 0; rom[0x7FD9] = 1
    return rom
files = {
    "roms/Lo Game.smc": lorom("LO GAME", 0x40000, 1, True),
    "roms/copier.smc": bytes(512) + lorom("WITH COPIER", 0x20000, 2, False),
    "roms/odd size.sfc": noise(70001, 3),
}
for name, data in files.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
PY
}
mkdir -p "$work/linux" "$work/win"
make_inputs "$work/linux"
make_inputs "$work/win"
roms_unix=("roms/Lo Game.smc" "roms/copier.smc" "roms/odd size.sfc")
roms_win=('roms\Lo Game.smc' 'roms\copier.smc' 'roms\odd size.sfc')
(cd "$work/linux" && "$root/$linux_build/faldrane-cli" build --no-remember "${roms_unix[@]}" >/dev/null)
(cd "$work/win" && timeout 120 "${wine_run[@]}" "$root/build-win/faldrane-cli.exe" build --no-remember "${roms_win[@]}" </dev/null >/dev/null 2>"$work/win-cli.err") || {
  cat "$work/win-cli.err" >&2; exit 1; }
cmp "$work/linux/Faldrane.GBA" "$work/win/Faldrane.GBA"
echo "ok: the same image bytes ($(stat -c %s "$work/win/Faldrane.GBA") bytes)"
lines=$(wc -l <"$work/win/faldrane.dat")
crlf=$(grep -c $'\r$' "$work/win/faldrane.dat" || true)
[ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || { echo "FAIL: faldrane.dat lines without CR LF" >&2; exit 1; }
cmp <(tr -d '\r' <"$work/win/faldrane.dat") "$work/linux/faldrane.dat"
if cmp -s "$work/win/faldrane.dat" "$work/linux/faldrane.dat"; then
  echo "FAIL: faldrane.dat from Windows has no CR LF line ends" >&2; exit 1
fi
echo "ok: faldrane.dat differs only in its CR LF line ends ($lines lines)"

echo "== faldrane-cli.exe with names beyond the ANSI code page (UTF-8 code page in its manifest)"
mkdir -p "$work/names-linux" "$work/names-win"
for side in names-linux names-win; do
  make_inputs "$work/$side"
  mkdir -p "$work/$side/roms é"
  cp "$work/$side/roms/Lo Game.smc" "$work/$side/roms é/Über Kart.smc"
  cp "$work/$side/roms/copier.smc" "$work/$side/roms é/ゲーム.sfc"
done
(cd "$work/names-linux" && "$root/$linux_build/faldrane-cli" build --no-remember "roms é/Über Kart.smc" "roms é/ゲーム.sfc" >/dev/null)
(cd "$work/names-win" && timeout 120 "${wine_run[@]}" "$root/build-win/faldrane-cli.exe" build --no-remember 'roms é\Über Kart.smc' 'roms é\ゲーム.sfc' </dev/null >/dev/null 2>"$work/names.err") || {
  cat "$work/names.err" >&2; exit 1; }
cmp "$work/names-linux/Faldrane.GBA" "$work/names-win/Faldrane.GBA"
grep -q '|Über Kart|' "$work/names-win/faldrane.dat" || { echo "FAIL: the title lost its Ü" >&2; exit 1; }
grep -q '|ゲーム|' "$work/names-win/faldrane.dat" || { echo "FAIL: the Japanese title was lost" >&2; exit 1; }
# A folder of such names, and show naming them in UTF-8 on its output.
(cd "$work/names-win" && timeout 120 "${wine_run[@]}" "$root/build-win/faldrane-cli.exe" build --no-remember -o folder.GBA 'roms é' </dev/null >/dev/null 2>"$work/names.err") || {
  cat "$work/names.err" >&2; exit 1; }
cmp "$work/names-win/Faldrane.GBA" "$work/names-win/folder.GBA"
(cd "$work/names-win" && timeout 120 "${wine_run[@]}" "$root/build-win/faldrane-cli.exe" show 'roms é\ゲーム.sfc' </dev/null >"$work/names.out" 2>&1) || {
  cat "$work/names.out" >&2; exit 1; }
grep -q 'roms é\\ゲーム.sfc' "$work/names.out" || { cat "$work/names.out" >&2; echo "FAIL: show did not name the file in UTF-8" >&2; exit 1; }
echo "ok: é, Ü and Japanese names build the same image as on Linux, named and as a folder"

echo "== faldrane-cli.exe with a zip archive of ROMs against the Linux build"
for side in names-linux names-win; do
  python3 - "$work/$side" <<'PY'
import os, sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(os.path.join(folder, "set é.zip"), "w") as z:
    z.write(os.path.join(folder, "roms", "copier.smc"), "copier.smc", zipfile.ZIP_STORED)
    z.writestr("readme.txt", "not a ROM")
    z.write(os.path.join(folder, "roms", "Lo Game.smc"), "sub/Lo Game.smc", zipfile.ZIP_DEFLATED)
PY
done
(cd "$work/names-linux" && "$root/$linux_build/faldrane-cli" build --no-remember -o zip.GBA "set é.zip" >/dev/null)
(cd "$work/names-win" && timeout 120 "${wine_run[@]}" "$root/build-win/faldrane-cli.exe" build --no-remember -o zip.GBA 'set é.zip' </dev/null >/dev/null 2>"$work/zip.err") || {
  cat "$work/zip.err" >&2; exit 1; }
cmp "$work/names-linux/zip.GBA" "$work/names-win/zip.GBA"
echo "ok: a zip archive builds the same image as on Linux"

echo "== faldrane-cli.exe never leaves an archive through a member's name, and says why it can't write"
mkdir -p "$work/hostile/roms"
python3 - "$work/hostile" <<'PY'
import os, sys, zipfile
folder = sys.argv[1]
with open(os.path.join(folder, "secret.smc"), "wb") as f:
    f.write(os.urandom(4096))
with open(os.path.join(folder, "roms", "g.smc"), "wb") as f:
    f.write(os.urandom(4096))
with zipfile.ZipFile(os.path.join(folder, "roms", "evil.zip"), "w") as z:
    z.writestr("G.smc", b"x" * 4096)
    z.writestr("..\\secret.smc", b"decoy")
with zipfile.ZipFile(os.path.join(folder, "roms", "set.zip"), "w") as z:
    z.writestr("G.smc", b"y" * 4096)
PY
hostile_run() { # expected message, arguments...
  local expected=$1 status=0
  shift
  (cd "$work/hostile" && timeout 120 "${wine_run[@]}" "$root/build-win/faldrane-cli.exe" "$@" </dev/null >/dev/null 2>"$work/hostile.err") || status=$?
  [ "$status" -eq 1 ] && grep -qF "$expected" "$work/hostile.err" && [ ! -e "$work/hostile/out.gba" ] || {
    echo "FAIL: faldrane-cli.exe $* (status $status):" >&2; cat "$work/hostile.err" >&2; exit 1; }
}
hostile_run 'a zip archive with a member named "..\secret.smc" (a backslash)' build --no-remember -o out.gba 'roms\evil.zip'
hostile_run 'no member can be named "../secret.smc" (a ".." folder)' build --no-remember -o out.gba 'roms\set.zip\..\secret.smc'
hostile_run 'no member can be named "../../secret.smc" (a ".." folder)' show 'roms\set.zip\..\..\secret.smc'
hostile_run "can't write to aux.gba: a device that cannot go back" build --no-remember -o aux.gba 'roms\g.smc'
echo "ok: members that climb out are refused by name; aux.gba says why it cannot be written"

echo "== faldrane-cli.exe gfx (libpng) against the Linux build"
mkdir -p "$work/gfx-linux" "$work/gfx-win"
cp assets/graphics/src/background.png assets/graphics/src/font.png "$work/gfx-linux/"
cp assets/graphics/src/background.png assets/graphics/src/font.png "$work/gfx-win/"
gfx_steps() { # program...: the pictures made into blocks, and a block made into a picture again
  "$@" gfx background background.png && "$@" gfx font font.png &&
    "$@" gfx unpack background.bin background.pal unpacked.png
}
(cd "$work/gfx-linux" && gfx_steps "$root/$linux_build/faldrane-cli" >/dev/null)
(cd "$work/gfx-win" && gfx_steps timeout 120 "${wine_run[@]}" "$root/build-win/faldrane-cli.exe" </dev/null >/dev/null 2>"$work/gfx.err") || {
  cat "$work/gfx.err" >&2; exit 1; }
for f in background.bin background.pal font.bin font.pal unpacked.png; do
  cmp "$work/gfx-linux/$f" "$work/gfx-win/$f"
done
echo "ok: gfx background, font and unpack give the same bytes as on Linux"

echo "== the window under Wine and Xvfb"
mkdir -p "$work/window"
(cd "$work/window" && timeout 180 "${wine_run[@]}" "$root/build-win/window_driver.exe" ready done </dev/null >"$work/driver.out" 2>/dev/null) &
driver=$!
for _ in $(seq 300); do [ -f "$work/window/ready" ] && break; sleep 0.2; done
if [ -f "$work/window/ready" ]; then
  sleep 0.5 # the rows reach the X server as the list paints them
  import -window root -crop 640x360+0+0 +repage build-win/screenshot-win32.png
  echo "screenshot: build-win/screenshot-win32.png"
fi
touch "$work/window/done"
status=0
wait "$driver" || status=$?
cat "$work/driver.out"
[ "$status" -eq 0 ] || { echo "FAIL: window driver reported $status failed checks" >&2; exit 1; }

echo "== the program itself opens its window"
mkdir -p "$work/app"
(cd "$work/app" && "${wine_run[@]}" "$root/build-win/faldrane.exe" </dev/null >/dev/null 2>&1) &
app=$!
found=""
for _ in $(seq 150); do
  found=$(xdotool search --name '^Faldrane$' 2>/dev/null | head -n1 || true)
  [ -n "$found" ] && break
  sleep 0.2
done
[ -n "$found" ] || { echo "FAIL: faldrane.exe showed no window titled Faldrane" >&2; exit 1; }
echo "ok: faldrane.exe opened its window"
# Alt+F4 asks the window to close, which writes "savelist".
xdotool key --window "$found" alt+F4 2>/dev/null || true
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  echo "FAIL: faldrane.exe did not close" >&2; kill "$app" 2>/dev/null || true; exit 1
fi
grep -qi '^savelist=1' "$work/app/faldrane.ini" || { echo "FAIL: closing faldrane.exe wrote no savelist" >&2; exit 1; }
echo "ok: closing faldrane.exe wrote savelist=1"

echo "== faldrane.exe restores its remembered list and builds it with \"!!\""
mkdir -p "$work/app2"
make_inputs "$work/app2"
rom_win=$("${wine_run[@]}" winepath.exe -w "$work/app2/roms/Lo Game.smc" 2>/dev/null </dev/null | tr -d "\r")
printf '[config]\r\nsavelist=1\r\n[romlist]\r\ncount=1\r\n0=%s\r\n' "$rom_win" >"$work/app2/faldrane.ini"
(cd "$work/app2" && timeout 120 "${wine_run[@]}" "$root/build-win/faldrane.exe" </dev/null >/dev/null 2>&1) &
app=$!
status=0
timeout 120 "${wine_run[@]}" build-win/window_driver.exe --quick-build-other </dev/null 2>/dev/null || status=$?
wait "$app" || true
[ "$status" -eq 0 ] || { echo "FAIL: driving faldrane.exe failed $status checks" >&2; exit 1; }
(cd "$work/linux" && "$root/$linux_build/faldrane-cli" build --no-remember -o one.GBA "roms/Lo Game.smc" >/dev/null)
cmp "$work/linux/one.GBA" "$work/app2/Faldrane.GBA"
echo "ok: faldrane.exe wrote the same image as the Linux faldrane-cli"
grep -qi '^savelist=1' "$work/app2/faldrane.ini" || { echo "FAIL: no savelist after the build" >&2; exit 1; }
[ -s "$work/app2/faldrane.dat" ] || { echo "FAIL: the build saved no faldrane.dat" >&2; exit 1; }
echo "ok: the build saved faldrane.dat and the closing wrote savelist=1"

echo "== subsystems and imports of the executables"
subsystem() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^Subsystem\s*\S*\s*//p'; }
[ "$(subsystem build-win/faldrane.exe)" = "(Windows GUI)" ] || { echo "FAIL: faldrane.exe is not a window program" >&2; exit 1; }
[ "$(subsystem build-win/faldrane-cli.exe)" = "(Windows CUI)" ] || { echo "FAIL: faldrane-cli.exe is not a console program" >&2; exit 1; }
echo "ok: faldrane.exe is a window program, faldrane-cli.exe a console program"
for exe in build-win/faldrane.exe build-win/faldrane-cli.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  echo "$exe: $dlls"
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|shell32.dll|msvcrt.dll|advapi32.dll|ole32.dll) ;;
      *) echo "FAIL: $exe needs $dll" >&2; exit 1 ;;
    esac
  done
done
echo "all Windows tests passed"
