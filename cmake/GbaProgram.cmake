# Builds the GBA program (gba/) as an ExternalProject with cmake/gba-toolchain.cmake when
# arm-none-eabi-gcc is installed (the test set-up installs it; building Faldrane does not need
# it). Sets FALDRANE_GBA_PROGRAM to the built faldrane_emulator.bin, with target gba_program;
# target emulator_update copies the build over the committed assets/emulator/faldrane_emulator.bin.
find_program(FALDRANE_ARM_GCC arm-none-eabi-gcc)
if(NOT FALDRANE_ARM_GCC OR CMAKE_CROSSCOMPILING)
  message(STATUS "arm-none-eabi-gcc not found (or cross-compiling): the GBA program is not built")
  return()
endif()

include(ExternalProject)
set(gba_build ${CMAKE_BINARY_DIR}/gba-program)
set(FALDRANE_GBA_PROGRAM ${gba_build}/faldrane_emulator.bin)
ExternalProject_Add(gba_program
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/gba
  BINARY_DIR ${gba_build}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/gba-toolchain.cmake
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${FALDRANE_GBA_PROGRAM} ${gba_build}/faldrane_emulator.elf
  USES_TERMINAL_BUILD ON)
add_custom_target(emulator_update
  COMMAND ${CMAKE_COMMAND} --build ${gba_build} --target update
  DEPENDS gba_program VERBATIM)
