# Rebuilds the front-end program from its sources into BUILD and fails when the result differs
# from the committed binary. Run with cmake -P, with SOURCE (assets/frontend) and BUILD set.
execute_process(COMMAND ${MAKE} -s -C ${SOURCE} O=${BUILD} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the front-end program did not build")
endif()
execute_process(COMMAND cmp ${SOURCE}/faldrane_frontend.bin ${BUILD}/faldrane_frontend.bin RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "assets/frontend/faldrane_frontend.bin differs from a rebuild of its sources; "
                      "run 'make -C assets/frontend update' and commit the binary")
endif()
