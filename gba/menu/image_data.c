#include "image_data.h"

#include "placement.h"
#include "platform/cartridge.h"

/* Every game is reachable: the table keeps every 32nd header and the rest are stepped to. The
   smallest game takes 64 bytes, so 32 MiB hold at most 2^19 of them. */
#define MAX_GAMES (1u << 19)

static const GameHeader* g_checkpoints[MAX_GAMES / CHECKPOINT_EVERY] MENU_EWRAM;

static const char* const kBlockReasons[BLOCKS] = {"DAMAGED IMAGE: BACKGROUND.BIN",
                                                  "DAMAGED IMAGE: BACKGROUND.PAL", "DAMAGED IMAGE: FONT.BIN",
                                                  "DAMAGED IMAGE: FONT.PAL"};

static uint32_t read32(uint32_t address) {
    return *(const uint32_t*)address;
}

/* True when the `words` words from `at` are all zero or the open bus: nothing is there. */
static int nothing_at(uint32_t at, uint32_t words) {
    for (uint32_t i = 0; i < words; i++)
        if (cart_word_present(at + 4 * i) && read32(at + 4 * i)) return 0;
    return 1;
}

/* True when the `length` bytes from `at` lie within the cartridge's data. */
static int range_in_rom(uint32_t at, uint32_t length) {
    if (at < CART_ROM_START || at > CART_ROM_LIMIT || length > CART_ROM_LIMIT - at) return 0;
    return length == 0 || cart_word_present(at + length - 4);
}

/* The stream check runs over every byte of the blocks: as ARM code from IWRAM. */
static IWRAM_CODE int stream_valid(const uint8_t* data, uint32_t length, uint32_t size) {
    return lz77_stream_valid(data, length, size);
}

/* The first reason is the one shown. */
static void report(ImageData* image, const char* reason, int canContinue) {
    if (image->reason) return;
    image->reason = reason;
    image->canContinue = canContinue;
}

/* Steps over the four blocks by their length fields; where the game count lies, or 0 when the
   chain leaves the cartridge's data. */
static uint32_t find_blocks(ImageData* image) {
    uint32_t at = cart_data_start();
    if (nothing_at(at, BLOCKS + 1)) { /* four empty blocks and no games: the image ends here */
        report(image, "DAMAGED IMAGE: NO DATA", 0);
        return 0;
    }
    for (int i = 0; i < BLOCKS; i++) {
        uint32_t length = cart_word_present(at) ? read32(at) : 1;
        if (length % 4 || !range_in_rom(at + 4, length)) {
            report(image, kBlockReasons[i], 0);
            return 0;
        }
        image->blocks[i].data = (const uint8_t*)(at + 4);
        image->blocks[i].length = length;
        at += 4 + length;
    }
    return at;
}

/* A header that can be listed: inside the data with its ROM data, a size of whole words and a
   terminated title. A header of zeros is where the data ends, not a game. */
static int header_valid(uint32_t at) {
    if (!range_in_rom(at, sizeof(GameHeader)) || nothing_at(at, sizeof(GameHeader) / 4)) return 0;
    const GameHeader* game = (const GameHeader*)at;
    if (game->romSize % 4 || !range_in_rom(at + sizeof(GameHeader), game->romSize)) return 0;
    for (int i = 0; i < GAME_TITLE_SIZE; i++)
        if (!game->title[i]) return 1;
    return 0;
}

static void find_games(ImageData* image, uint32_t countAt) {
    image->games = 0;
    if (!countAt) return;
    if (!cart_word_present(countAt)) {
        report(image, "DAMAGED IMAGE: GAME COUNT", 0);
        return;
    }
    uint32_t count = read32(countAt), at = countAt + 4;
    /* A count of 0 with a game behind it counts that game, as a count of 1 does. */
    if (count == 0 && header_valid(at)) count = 1;
    while (image->games < count && image->games < MAX_GAMES && header_valid(at)) {
        const GameHeader* game = (const GameHeader*)at;
        if (image->games % CHECKPOINT_EVERY == 0) g_checkpoints[image->games / CHECKPOINT_EVERY] = game;
        image->games++;
        at = (uint32_t)next_game(game);
    }
    if (count == 0)
        report(image, "NO GAMES", 0);
    else if (image->games < count) {
        report(image, "DAMAGED IMAGE: GAME ", image->games > 0);
        image->reasonGame = image->games + 1;
    }
}

void image_data_read(ImageData* image) {
    *image = (ImageData){0};
    uint32_t countAt = find_blocks(image);
    if (countAt) {
        static const uint32_t sizes[BLOCKS - 1] = {BACKGROUND_BIN_SIZE, BACKGROUND_PAL_SIZE, FONT_BIN_SIZE};
        for (int i = 0; i < BLOCKS; i++) {
            const Block* block = &image->blocks[i];
            image->usable[i] = i == BLOCK_FONT_PALETTE ? block->length >= FONT_PAL_SIZE
                                                       : stream_valid(block->data, block->length, sizes[i]);
            if (!image->usable[i]) report(image, kBlockReasons[i], 1);
        }
    }
    find_games(image, countAt);
    if (!image->games) image->canContinue = 0;
}

const GameHeader* image_game(uint32_t index) {
    const GameHeader* game = g_checkpoints[index / CHECKPOINT_EVERY];
    for (uint32_t i = index % CHECKPOINT_EVERY; i; i--)
        game = next_game(game);
    return game;
}
