#!/usr/bin/env bash
# Cross-builds the libraries that the Windows programs link statically and that Debian ships
# for MinGW only as source: libpng (source package libpng1.6) and minizip (source package
# minizip, the one Debian's libminizip-dev comes from). Each is built with its own build files
# (libpng's CMake; minizip's sources as its Makefile.am lists them, in cmake/minizip) and the
# MinGW toolchain, on Debian's libz-mingw-w64-dev, and installed into build-win/deps/, where
# the cross build looks for them. A finished prefix is kept: only a missing one is built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build-win/deps
[ -f "$deps/built" ] && exit 0

rm -rf "$deps"
mkdir -p "$deps/src"
log=$deps/build.log
fail() { cat "$log" >&2; echo "build-win-deps: $1" >&2; exit 1; }

# The newest version of a source package that the archive serves.
fetch() { # source package
  local version
  for version in $(apt-cache madison "$1" | awk -F'|' '$3 ~ /Sources/ { gsub(/ /, "", $2); print $2 }' | sort -Vru); do
    (cd "$deps/src" && apt-get source -q "$1=$version" >>"$log" 2>&1) && return 0
  done
  fail "cannot fetch the source package $1 (is there a deb-src entry? see scripts/install.sh)"
}
fetch libpng1.6
fetch minizip

mingw=/usr/x86_64-w64-mingw32
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$deps" -DZLIB_LIBRARY="$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw/include")
jobs=${FALDRANE_JOBS:-6}
png_src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*')
minizip_src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'minizip-*')
{
  cmake -S "$png_src" -B "$deps/build/libpng" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF &&
    cmake --build "$deps/build/libpng" -j"$jobs" && cmake --install "$deps/build/libpng" &&
    cmake -S "$root/cmake/minizip" -B "$deps/build/minizip" "${common[@]}" -DMINIZIP_SOURCE_DIR="$minizip_src" &&
    cmake --build "$deps/build/minizip" -j"$jobs" && cmake --install "$deps/build/minizip"
} >>"$log" 2>&1 || fail "building libpng or minizip failed"
rm -rf "$deps/build"
(cd "$deps/src" && ls -- *.dsc) >"$deps/built"
