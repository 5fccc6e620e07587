# Fails when the GBA program's build (BUILT) differs from the committed binary (COMMITTED). Run
# with cmake -P.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT} ${COMMITTED} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "assets/emulator/faldrane_emulator.bin differs from the build of gba/ (${BUILT}); "
                      "run 'cmake --build build --target emulator_update' and commit the binary")
endif()
