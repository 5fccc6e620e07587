/* The cartridge as the program sees it: ROM from 0x08000000, the program's own bytes first and
   the image's data right behind them. */
#ifndef FALDRANE_PLATFORM_CARTRIDGE_H
#define FALDRANE_PLATFORM_CARTRIDGE_H

#include <stdint.h>

#define CART_ROM_START 0x08000000u
#define CART_ROM_LIMIT 0x0A000000u /* 32 MiB of cartridge address space */

/* Where the data behind the program begins: the end of its bytes, a multiple of 4. */
uint32_t cart_data_start(void);

/* Past the end of the cartridge's data a read gives the open bus on the handheld, where each
   half-word holds bits 1 to 16 of its own address, and zeros in emulators. True when the word at
   `address` lies in the cartridge's address space and is not the open bus. */
int cart_word_present(uint32_t address);

#endif
