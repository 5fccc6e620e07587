#!/usr/bin/env bash
# Cross-builds the libraries that the cross-built programs link statically and that Debian
# ships for the target only as source, from their Debian source packages, into PREFIX:
#   scripts/build-deps.sh windows PREFIX   libpng (libpng1.6), minizip and libdeflate for MinGW-w64
#   scripts/build-deps.sh arm64 PREFIX     libdeflate for 64-bit ARM Linux
# Each is built with its own build files (libpng's CMake, libdeflate's Makefile; minizip's
# sources as its Makefile.am lists them, in cmake/minizip) and the target's toolchain; libpng
# and minizip on Debian's libz-mingw-w64-dev. A finished prefix is kept: only a missing or
# different one is built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
target=${1:?usage: scripts/build-deps.sh windows|arm64 PREFIX}
deps=${2:?usage: scripts/build-deps.sh windows|arm64 PREFIX}
case "$target" in
  # libdeflate's Makefile names its static library for the target.
  windows) packages=(libpng1.6 minizip libdeflate) cc=x86_64-w64-mingw32-gcc-posix ar=x86_64-w64-mingw32-ar
           deflate_lib=libdeflatestatic.lib toolchain=$root/cmake/mingw-w64-x86_64.cmake ;;
  arm64) packages=(libdeflate) cc=aarch64-linux-gnu-gcc ar=aarch64-linux-gnu-ar
         deflate_lib=libdeflate.a toolchain=$root/cmake/aarch64-linux-gnu.cmake ;;
  *) echo "build-deps: no target '$target' (windows, arm64)" >&2; exit 2 ;;
esac
[ "$(cat "$deps/built" 2>/dev/null)" = "${packages[*]}" ] && exit 0

rm -rf "$deps"
mkdir -p "$deps/src" "$deps/include" "$deps/lib"
log=$deps/build.log
fail() { cat "$log" >&2; echo "build-deps: $1" >&2; exit 1; }

# The newest version of a source package that the archive serves, unpacked into src/.
fetch() { # source package
  local version
  for version in $(apt-cache madison "$1" | awk -F'|' '$3 ~ /Sources/ { gsub(/ /, "", $2); print $2 }' | sort -Vru); do
    (cd "$deps/src" && apt-get source -q "$1=$version" >>"$log" 2>&1) && return 0
  done
  fail "cannot fetch the source package $1 (is there a deb-src entry? see scripts/install.sh)"
}
source_of() { find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*"; }

mingw=/usr/x86_64-w64-mingw32
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$deps" -DZLIB_LIBRARY="$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw/include")
jobs=${FALDRANE_JOBS:-6}
for package in "${packages[@]}"; do
  fetch "$package"
  src=$(source_of "$package")
  case "$package" in
    libpng1.6)
      { cmake -S "$src" -B "$deps/build/libpng" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF &&
          cmake --build "$deps/build/libpng" -j"$jobs" && cmake --install "$deps/build/libpng"; } >>"$log" 2>&1 ||
        fail "building libpng failed" ;;
    minizip)
      { cmake -S "$root/cmake/minizip" -B "$deps/build/minizip" "${common[@]}" -DMINIZIP_SOURCE_DIR="$src" &&
          cmake --build "$deps/build/minizip" -j"$jobs" && cmake --install "$deps/build/minizip"; } >>"$log" 2>&1 ||
        fail "building minizip failed" ;;
    libdeflate)
      { make -C "$src" -j"$jobs" CC="$cc" AR="$ar" CFLAGS=-O2 "$deflate_lib" &&
          cp "$src/libdeflate.h" "$deps/include/" && cp "$src/$deflate_lib" "$deps/lib/libdeflate.a"; } >>"$log" 2>&1 ||
        fail "building libdeflate failed" ;;
  esac
done
rm -rf "$deps/build"
echo "${packages[*]}" >"$deps/built"
