# Packages of what `cmake --install` installs, made by `cpack` in the build folder: a .deb for
# Debian 12 from a Linux build (faldrane, faldrane-cli, the desktop entry and the icons), and a
# .zip of the two static Windows programs and their plain-text readme from the cross build.
set(CPACK_PACKAGE_NAME faldrane)
set(CPACK_PACKAGE_VENDOR "Faldrane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Builds one GBA cartridge image from a list of SNES ROM files")
set(CPACK_PACKAGE_DESCRIPTION
    "Faldrane puts a GBA-side program, four menu graphics blocks and a list of SNES ROM files into one Game Boy Advance cartridge image, with per-game settings kept in a database. It comes as a window (faldrane) and a command-line builder (faldrane-cli).")
set(CPACK_PACKAGE_CONTACT "Faldrane maintainers <maintainers@faldrane.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP) # faldrane-VERSION-win64.zip
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # faldrane_VERSION_ARCH.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The shared libraries the programs link (Qt 6, libpng, the C++ runtime) become the package's
  # dependencies, found by dpkg-shlibdeps (package dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
