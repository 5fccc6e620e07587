#!/usr/bin/env bash
# Makes the packages a user installs, building first what they hold:
#   deb: build/faldrane_VERSION_ARCH.deb for Debian 12: faldrane, faldrane-cli, the desktop
#        entry and the icons, with the packages they need declared;
#   zip: build-win/faldrane-VERSION-win64.zip: faldrane.exe, faldrane-cli.exe and the README.
#   scripts/package.sh [deb|zip]...   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb zip)
for kind in "${kinds[@]}"; do
  case "$kind" in
    deb)
      bash scripts/install.sh build package
      bash scripts/build.sh >/dev/null
      (cd build && cpack -G DEB >cpack.log 2>&1) || { cat build/cpack.log >&2; exit 1; }
      ls build/faldrane_*.deb ;;
    zip)
      bash scripts/install.sh build windows
      bash scripts/build-win.sh >/dev/null
      (cd build-win && cpack -G ZIP >cpack.log 2>&1) || { cat build-win/cpack.log >&2; exit 1; }
      ls build-win/faldrane-*-win64.zip ;;
    *) echo "usage: scripts/package.sh [deb|zip]..." >&2; exit 2 ;;
  esac
done
