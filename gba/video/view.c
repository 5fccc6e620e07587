/*
 * Works out which part of the SNES picture the GBA shows: the top line follows values the game
 * keeps in work RAM, the left column is a fixed choice from the settings.
 */
#include "view.h"

static int32_t wram_value(const uint8_t* wram, uint32_t address, int wide) {
    uint32_t at = address & 0x1FFFF;
    if (!wide) return wram[at];
    return (int16_t)(wram[at] | wram[(at + 1) & 0x1FFFF] << 8);
}

/* floor(a / 256) for either sign (GCC and Clang shift signed numbers arithmetically). */
static int64_t floor256(int64_t a) {
    return a >> 8;
}

int view_top(const GameHeader* game, const uint8_t* wram) {
    int64_t s = game->scrollScale;
    int64_t y = (int64_t)game->scrollOffset + 32;
    if (s != 0) {
        int wide = (game->flags & FLAG_16BIT) != 0;
        int64_t v = wram_value(wram, game->scrollAddress, wide);
        if (game->flags & FLAG_DIFFERENCE) v -= wram_value(wram, game->scrollAddress2, wide);
        /* Each product is floored by itself: with s = 1 and v = 0 this adds 0 - 0, where flooring
           the difference would add -1. */
        y += floor256(s * v) - floor256(s * 112);
    }
    return y < 0 ? 0 : y > VIEW_TOP_MAX ? VIEW_TOP_MAX : (int)y;
}

int view_left(uint32_t extraSettings) {
    switch (extraSettings & EXTRA_COLUMNS_MASK) {
    case EXTRA_COLUMNS_LEFT:
        return 0;
    case EXTRA_COLUMNS_RIGHT:
        return 16;
    default:
        return 8;
    }
}
