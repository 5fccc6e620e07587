#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and benchmarking Faldrane needs.
# Safe to run again: it only installs what is missing. Needs root (or sudo).
set -euo pipefail

packages=(
  # build and unit tests
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Windows cross build
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # menu graphics converter
  libpng-dev
  # zip archives of ROMs
  libminizip-dev zlib1g-dev
  # command line
  libcli11-dev nlohmann-json3-dev
  # Linux window
  qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth
  # GBA front-end program and the emulator harness
  gcc-arm-none-eabi libmgba-dev
  # Windows tests
  wine wine64 xdotool imagemagick
  # ARM64 tests
  g++-aarch64-linux-gnu qemu-user
  # benchmarks
  hyperfine libdeflate-dev zlib1g-dev time
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
  # font used to draw the built-in glyphs
  fonts-dejavu-core python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
