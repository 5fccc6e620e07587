# The GBA: an ARM7TDMI without an operating system, built with Debian's gcc-arm-none-eabi and no
# C library (the program brings its own memset and memcpy, and links libgcc only).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_OBJCOPY arm-none-eabi-objcopy CACHE FILEPATH "objcopy for the GBA")
# The compiler cannot link a test program without the program's own start-up code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "-mcpu=arm7tdmi -mthumb -mthumb-interwork")
set(CMAKE_ASM_FLAGS_INIT "-mcpu=arm7tdmi -mthumb-interwork")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mcpu=arm7tdmi -mthumb -mthumb-interwork -nostdlib")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
