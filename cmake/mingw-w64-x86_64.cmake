# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads variant).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Libraries come from the MinGW root and from FALDRANE_WIN_DEPS, the prefix into which
# scripts/build-win-deps.sh cross-builds libpng and minizip.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${FALDRANE_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(WINE_PROGRAM wine)
find_program(SETARCH_PROGRAM setarch)
if(WINE_PROGRAM AND SETARCH_PROGRAM)
  # Debian's Wine starts without a preloader, so the kernel's heap randomisation (up to 1 GiB
  # above the loader at 0x7d000000) now and then puts the loader's heap where Wine maps the
  # shared user data (0x7ffe0000): such a start, one in a few thousand, ends at once with status
  # 1 and no output. Without address randomisation the heap follows the loader, clear of it.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SETARCH_PROGRAM} x86_64 -R ${WINE_PROGRAM})
elseif(WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
# Test discovery runs the test programs; under Wine that belongs to ctest's run, not the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
