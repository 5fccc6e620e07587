/* The data behind the program: the four graphics blocks and the games, checked before use. */
#ifndef FALDRANE_MENU_IMAGE_DATA_H
#define FALDRANE_MENU_IMAGE_DATA_H

#include "faldrane_image.h"

#include <stdint.h>

typedef struct {
    const uint8_t* data;
    uint32_t length;
} Block;

enum { BLOCK_PICTURE, BLOCK_PALETTE, BLOCK_FONT, BLOCK_FONT_PALETTE, BLOCKS };

typedef struct {
    Block blocks[BLOCKS];
    int usable[BLOCKS];  /* of its form: LZ77 of the right size, or 32 bytes of colours */
    uint32_t games;      /* games found: the first `games` headers are good */
    const char* reason;  /* why the plain screen shows, or 0 */
    uint32_t reasonGame; /* the game named in the reason, or 0 */
    int canContinue;     /* the games can still be shown after the reason */
} ImageData;

/* Checks the blocks and walks the headers the count announces, keeping every good one up to the
   first that is not. A block that cannot be used, or a game that is not good, is named in the
   reason (the first found). Fills the table that image_game uses. */
void image_data_read(ImageData* image);

/* Game `index` (below image->games), stepped to from the game CHECKPOINT_EVERY * (index /
   CHECKPOINT_EVERY). */
#define CHECKPOINT_EVERY 32u
const GameHeader* image_game(uint32_t index);

#endif
