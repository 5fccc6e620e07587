#!/usr/bin/env bash
# Makes the packages (scripts/package.sh) and tries them as a user would:
#   1. the Windows zip holds faldrane.exe, faldrane-cli.exe and README.txt, a plain-text readme
#      for Windows with CR LF line ends, and nothing else;
#   2. the .deb installs with apt-get, bringing what it needs; the installed faldrane-cli
#      tells its version and builds the same image as build/faldrane-cli; the window finds every
#      library, and the desktop entry and the icons are in place.
# A package that was not installed before is removed again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/package.sh deb zip >/dev/null
version=$(sed -n 's/^project(Faldrane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

echo "== the Windows zip"
zip=build-win/faldrane-$version-win64.zip
listing=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
expected=$(printf "faldrane-$version-win64/%s\n" README.txt faldrane-cli.exe faldrane.exe | sort)
[ "$listing" = "$expected" ] || {
  printf 'FAIL: %s holds\n%s\ninstead of\n%s\n' "$zip" "$listing" "$expected" >&2; exit 1; }
echo "ok: $zip holds $(echo "$listing" | tr '\n' ' ')"
readme_dir=$(mktemp -d "${TMPDIR:-/tmp}/faldrane-readme.XXXXXX")
(cd "$readme_dir" && cmake -E tar xf "$root/$zip")
readme=$readme_dir/faldrane-$version-win64/README.txt
lines=$(wc -l <"$readme")
crlf=$(grep -c $'\r$' "$readme" || true)
[ "$lines" -gt 20 ] && [ "$lines" -eq "$crlf" ] || { echo "FAIL: README.txt has lines without CR LF" >&2; exit 1; }
grep -q 'faldrane.exe' "$readme" && ! grep -q 'scripts/' "$readme" ||
  { echo "FAIL: README.txt is not the Windows readme" >&2; exit 1; }
rm -rf "$readme_dir"
echo "ok: README.txt is the Windows readme, with CR LF line ends"

echo "== the Debian package"
deb=build/faldrane_${version}_$(dpkg --print-architecture).deb
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
work=$(mktemp -d "${TMPDIR:-/tmp}/faldrane-package.XXXXXX")
was_installed=0
dpkg-query -W -f='${Status}' faldrane 2>/dev/null | grep -q 'install ok installed' && was_installed=1
cleanup() {
  if [ "$was_installed" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq faldrane >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$root/$deb" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
depends=$(dpkg-query -W -f='${Depends}' faldrane)
case "$depends" in
  *libqt6widgets6*libstdc++6*) ;;
  *) echo "FAIL: the package declares no Qt and C++ libraries: '$depends'" >&2; exit 1 ;;
esac
echo "ok: $deb installed, depending on $depends"

[ "$(/usr/bin/faldrane-cli --version)" = "faldrane-cli $version" ] ||
  { echo "FAIL: /usr/bin/faldrane-cli --version says '$(/usr/bin/faldrane-cli --version)'" >&2; exit 1; }
echo "ok: /usr/bin/faldrane-cli --version says faldrane-cli $version"

mkdir -p "$work/installed" "$work/built"
for folder in "$work/installed" "$work/built"; do
  head -c 131072 /dev/zero | tr '\0' 'A' >"$folder/first.smc"
  seq 1 14000 >"$folder/second game.sfc" # 72894 bytes
done
(cd "$work/installed" && /usr/bin/faldrane-cli build --no-remember first.smc "second game.sfc" >/dev/null)
(cd "$work/built" && "$root/build/faldrane-cli" build --no-remember first.smc "second game.sfc" >/dev/null)
cmp "$work/installed/Faldrane.GBA" "$work/built/Faldrane.GBA"
cmp "$work/installed/faldrane.dat" "$work/built/faldrane.dat"
echo "ok: the installed faldrane-cli builds the same image and faldrane.dat as build/faldrane-cli"

if ldd /usr/bin/faldrane | grep 'not found'; then
  echo "FAIL: /usr/bin/faldrane misses libraries" >&2; exit 1
fi
for file in /usr/share/applications/faldrane.desktop \
            /usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/faldrane.png; do
  [ -s "$file" ] || { echo "FAIL: $file is not installed" >&2; exit 1; }
done
# Started from the menu, the window works in the home folder.
grep -qx 'Exec=sh -c "cd ~ && exec faldrane"' /usr/share/applications/faldrane.desktop
echo "ok: /usr/bin/faldrane finds its libraries; the desktop entry and the icons are installed"
echo "all package tests passed"
