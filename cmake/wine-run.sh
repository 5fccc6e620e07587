#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine in a prefix of the build tree's own:
#   cmake/wine-run.sh PREFIX [PROGRAM [ARGS...]]
# Without a program it only makes the prefix, as the build does. The prefix is made (wineboot,
# then the settings the tests rely on) under a lock, so that programs started at once wait for
# it instead of each starting a half-made prefix. It is ready only once every process of its
# making has ended: a program started while wineboot's services still settle waits some 10 s
# for its desktop (RpcSs fails to start), which made every window test take 15 s.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -e "$prefix/.ready" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  wineboot -i </dev/null >/dev/null 2>&1 9>&-
  # Without a window manager, closing a managed window waits for one: leave windows unmanaged.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 9>&-
  wineserver -w 9>&-
  touch "$prefix/.ready"
fi
[ $# -gt 0 ] || exit 0
# A server, and the session's own processes (services, devices), with their streams on
# /dev/null, started ahead of the program: started by the program, they would inherit its
# output pipes and hold them open, and a ctest run would wait for each test until its timeout.
# The server stays 30 s after its last program; one already running is left as it is. None of
# them may inherit the lock (9>&-): they outlive this script.
if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
  wineboot </dev/null >/dev/null 2>&1 9>&-
fi
exec 9>&-

# Debian's Wine starts without a preloader, so the kernel's heap randomisation (up to 1 GiB
# above the loader at 0x7d000000) now and then puts the loader's heap where Wine maps the shared
# user data (0x7ffe0000): such a start, one in a few thousand, ends at once with status 1 and no
# output. Without address randomisation the heap follows the loader, clear of it.
exec setarch x86_64 -R wine "$@"
