/*
 * Walks the image's games from the first to the chosen one, working out each save size on the way,
 * because a game's save offset depends on the games before it. The chosen game's values then fill
 * the cartridge.
 */
#include "cartridge.h"

#include "platform/save.h"

typedef struct {
    GameMapping mapping;
    uint32_t saveSize;
} Internal;

/* What a game's internal header says, read from its ROM data. */
static Internal internal_of(const GameHeader* game) {
    const uint8_t* rom = game_rom(game);
    uint8_t block[INTERNAL_BLOCK_SIZE];
    /* Read first because game_mapping needs this block to tell ExHiROM from HiROM. */
    internal_block_read(rom, game->romSize, INTERNAL_BLOCK_EXHIROM, block);
    Internal internal = {game_mapping(game->flags, block), 0};
    if (internal.mapping != MAPPING_EXHIROM)
        internal_block_read(rom, game->romSize, game_internal_block(internal.mapping), block);
    internal.saveSize = save_size(game->flags, block);
    return internal;
}

const GameHeader* cartridge_of(const GameHeader* first, uint32_t index, SnesCartridge* cart) {
    const GameHeader* game = first;
    uint32_t end = 0, offset = 0;
    Internal internal;
    for (uint32_t i = 0;; i++, game = next_game(game)) {
        internal = internal_of(game);
        /* Save sizes 0x2000, 0x8000 and 0x800 in a row get offsets 0, 0 (too big for what is left)
           and 0x2000. */
        if (internal.saveSize) offset = save_slice_place(&end, internal.saveSize);
        if (i == index) break;
    }
    /* Indexed by GameMapping, so the order must match that enum. */
    static const SnesMapping kMappings[] = {SNES_LOROM, SNES_HIROM, SNES_EXHIROM};
    cart->rom = game_rom(game);
    cart->romSize = game->romSize;
    cart->mapping = kMappings[internal.mapping];
    cart->sram = internal.saveSize ? save_memory(offset) : 0;
    cart->sramSize = internal.saveSize;
    cart->pal = (game->flags & FLAG_PAL) != 0;
    return game;
}
