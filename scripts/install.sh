#!/usr/bin/env bash
# Installs the Debian 12 packages of the named groups that are not installed yet:
#   scripts/install.sh GROUP...
# Each script installs the groups it needs, so that running Faldrane does not bring in the tools
# of the tests, and the tests do not bring in those of the extra CI stages. Needs root (or sudo).
set -euo pipefail

declare -A groups=(
  # compiling and running faldrane and faldrane-cli
  [build]="build-essential cmake ninja-build pkg-config libcli11-dev nlohmann-json3-dev libpng-dev
           libminizip-dev zlib1g-dev libdeflate-dev qt6-base-dev qt6-base-dev-tools libgl-dev"
  # scripts/test.sh: the unit tests, the window under Xvfb, the emulator image's build and its
  # rebuild check, the images run in mGBA, and the SNES test programs (cc65) run in the judge (a
  # libretro core)
  [test]="googletest libgtest-dev libgmock-dev python3 xvfb xauth xdotool gcc-arm-none-eabi libmgba-dev
          cc65 libretro-bsnes-mercury-accuracy retroarch-dev"
  # scripts/build-win.sh: the MinGW-w64 cross build of the Windows programs, on zlib for MinGW;
  # libpng, minizip and libdeflate are cross-built from their Debian source packages
  # (scripts/build-deps.sh), which apt-get source fetches and unpacks
  [windows]="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev make"
  # scripts/test-win.sh: the cross-built tests under Wine, the window driven and photographed
  [wine]="googletest wine wine64 python3 xvfb xauth xdotool imagemagick"
  # scripts/test-arm64.sh: the 64-bit ARM cross build and its tests under qemu-user; libdeflate
  # is cross-built from its Debian source package (scripts/build-deps.sh)
  [arm64]="g++-aarch64-linux-gnu googletest qemu-user dpkg-dev make"
  # scripts/fuzz.sh: clang with its sanitizers and libFuzzer (scripts/test-sanitize.sh uses GCC's)
  [fuzz]="clang libclang-rt-14-dev"
  # bench/run.sh: Google Benchmark, the anchors and the timing tools
  [bench]="libbenchmark-dev zlib1g-dev hyperfine time python3 unzip"
  # scripts/package.sh: the .deb's dependencies, found from the programs' shared libraries
  [package]="dpkg-dev file"
)

[ $# -gt 0 ] || { echo "usage: scripts/install.sh GROUP... (groups: ${!groups[*]})" >&2; exit 2; }
wanted=()
for group in "$@"; do
  [ -n "${groups[$group]+set}" ] || { echo "install: no package group '$group' (groups: ${!groups[*]})" >&2; exit 2; }
  # shellcheck disable=SC2206 # the group's words are package names
  wanted+=(${groups[$group]})
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# apt-get source (the windows and arm64 groups) needs deb-src entries for the archive the packages come
# from: the same URIs, suites and components as the system's own deb entries, in deb822 or
# one-line form.
update=""
if [[ " $* " == *" windows "* || " $* " == *" arm64 "* ]] && ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  for f in /etc/apt/sources.list.d/*.sources; do
    if [ -f "$f" ]; then sed 's/^Types:.*/Types: deb-src/' "$f"; echo; fi
  done | $sudo tee /etc/apt/sources.list.d/faldrane-deb-src.sources >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/faldrane-deb-src.list >/dev/null
  fi
  update=1
fi

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  [ -z "$update" ] || $sudo apt-get update -qq
  exit 0
fi

echo "install: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
