/* A game of the image as the SNES machine's cartridge: its ROM data, memory map, save RAM and
   timing, from its header and internal header. */
#ifndef FALDRANE_GAME_CARTRIDGE_H
#define FALDRANE_GAME_CARTRIDGE_H

#include "faldrane_image.h"
#include "snes/snes.h"

#include <stdint.h>

/* The cartridge of game `index`, counted from `first`, the image's first game. FLAG_MODE21 gives
   HiROM, or ExHiROM where the game's header says so, else LoROM; FLAG_PAL the PAL timing. With
   FLAG_SRAM its save RAM is its slice of the cartridge's save memory, laid out over the games up
   to it as faldrane_image.h says; without, there is none and its writes are dropped. Returns
   the game's header. */
const GameHeader* cartridge_of(const GameHeader* first, uint32_t index, SnesCartridge* cart);

#endif
