#include "sprites.h"

#include "tiles.h"

/* $2101's size pairs, small then large: squares of 8, 16, 32 and 64, and 16 x 32 and 32 x 64. */
static const SpriteSize kSizes[8][2] = {
    {{8, 8}, {16, 16}},   {{8, 8}, {32, 32}},   {{8, 8}, {64, 64}},   {{16, 16}, {32, 32}},
    {{16, 16}, {64, 64}}, {{32, 32}, {64, 64}}, {{16, 32}, {32, 64}}, {{16, 32}, {32, 32}},
};

SpriteSize sprite_size(uint8_t obsel, bool large) {
    return kSizes[obsel >> 5][large];
}

/* The GBA's shape (attribute 0, bits 14-15) and size (attribute 1, bits 14-15) of a size. */
static uint16_t shape_bits(SpriteSize s) {
    if (s.width == s.height) return 0;
    return 2u << 14; /* tall: 16 x 32 and 32 x 64 are the only oblong SNES sizes */
}
static uint16_t size_bits(SpriteSize s) {
    unsigned size = s.width == s.height ? (s.width == 8 ? 0 : s.width == 16 ? 1 : s.width == 32 ? 2 : 3)
                                        : (s.width == 16 ? 2 : 3);
    return (uint16_t)(size << 14);
}

/* floor(a / b) for b > 0 and either sign of a. */
static int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void sprites_convert(const uint8_t* oam, uint8_t obsel, unsigned first, const SpriteView* view, uint16_t* gbaOam) {
    for (unsigned i = 0; i < SPRITE_COUNT; i++) {
        unsigned n = (first + i) & 127;
        const uint8_t* o = oam + 4 * n;
        unsigned high = oam[512 + n / 4] >> (2 * (n & 3));
        int x = o[0] | (high & 1) << 8; /* 9 bits: 256-511 are -256..-1 */
        int y = o[1];
        unsigned attr = o[3];
        SpriteSize size = sprite_size(obsel, high & 2);
        int gy;
        if (view->squeeze) {
            int line = y >= 224 ? y - 256 : y; /* a sprite that wraps in from the top */
            gy = floor_div(line * 160 + 80, 224);
        } else {
            gy = y - view->top;
        }
        uint16_t* g = gbaOam + 4 * i;
        g[0] = (uint16_t)((gy & 0xFF) | shape_bits(size) |
                          (view->blendPalettes && (attr & 8) ? 1u << 10 : 0));
        g[1] = (uint16_t)(((x - view->left) & 0x1FF) | (attr & 0x40 ? 1u << 12 : 0) | (attr & 0x80 ? 1u << 13 : 0) |
                          size_bits(size));
        g[2] = (uint16_t)(sprite_gba_tile(o[2] | (attr & 1) << 8) | view->priority[attr >> 4 & 3] << 10 |
                          (attr >> 1 & 7) << 12);
    }
}

static inline bool tile_dirty(const uint32_t* dirty, uint32_t address) {
    uint32_t block = address >> 4; /* a tile is two blocks, both in one word of the bitmap */
    return (dirty[block >> 5] >> (block & 31) & 3u) != 0;
}

void sprite_tiles_convert(const uint8_t* vram, uint8_t obsel, const uint32_t* dirty, uint32_t* gbaTiles) {
    for (unsigned n = 0; n < 512; n++) {
        uint32_t address = sprite_tile_address(obsel, n);
        /* Sixteen tiles share a word of the bitmap: skip them at once when none changed. */
        if (dirty && !(n & 15) && !dirty[address >> 9]) {
            n += 15;
            continue;
        }
        if (dirty && !tile_dirty(dirty, address)) continue;
        uint32_t* t = gbaTiles + 8 * sprite_gba_tile(n);
        tile_4bpp(vram + address, t);
        for (unsigned w = 0; w < 8; w++)
            t[16 * 8 + w] = t[w];
    }
}
