/* The cartridge's save memory: SAVE_MEMORY_SIZE bytes of battery-backed SRAM on an 8-bit bus, so
   it is read and written a byte at a time. */
#ifndef FALDRANE_PLATFORM_SAVE_H
#define FALDRANE_PLATFORM_SAVE_H

#include <stdint.h>

#define SAVE_MEMORY_ADDRESS 0x0E000000u

/* The save memory from `offset` on. */
static inline uint8_t* save_memory(uint32_t offset) {
    return (uint8_t*)(SAVE_MEMORY_ADDRESS + offset);
}

#endif
