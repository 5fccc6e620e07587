# Rebuilds the emulator image from its sources into BUILD and fails when the result differs
# from the committed binary. Run with cmake -P, with SOURCE (assets/emulator) and BUILD set.
execute_process(COMMAND ${MAKE} -s -C ${SOURCE} O=${BUILD} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the emulator image did not build")
endif()
execute_process(COMMAND cmp ${SOURCE}/faldrane_emulator.bin ${BUILD}/faldrane_emulator.bin RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "assets/emulator/faldrane_emulator.bin differs from a rebuild of its sources; "
                      "run 'make -C assets/emulator update' and commit the binary")
endif()
