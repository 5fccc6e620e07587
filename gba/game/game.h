/* A game running on the SNES machine. */
#ifndef FALDRANE_GAME_GAME_H
#define FALDRANE_GAME_GAME_H

#include "faldrane_image.h"
#include "platform/system.h"

#include <stdint.h>

/* The keys that end a game and bring the menu back. */
#define GAME_EXIT_KEYS (KEY_L | KEY_R | KEY_SELECT | KEY_START)

/* Powers the machine on with game `index` (counted from `first`, the image's first game) and
   runs it, one SNES frame per GBA frame at most, until GAME_EXIT_KEYS are held together. The
   screen keeps what it shows when the game starts. */
void game_run(const GameHeader* first, uint32_t index);

#endif
