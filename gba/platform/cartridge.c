/*
 * Finds where the program's bytes end and tells cartridge data from open bus.
 */
#include "cartridge.h"

extern const uint8_t __rom_end[];

uint32_t cart_data_start(void) {
    return (uint32_t)__rom_end;
}

int cart_word_present(uint32_t address) {
    address &= ~3u;
    if (address < CART_ROM_START || address >= CART_ROM_LIMIT) return 0;
    /* At 0x08000000 the open bus reads 0x00010000. */
    uint32_t bus = ((address >> 1) & 0xFFFF) | (((address + 2) >> 1) & 0xFFFF) << 16;
    return *(const volatile uint32_t*)address != bus;
}
