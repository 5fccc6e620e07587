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
    unsigned size = s.width == s.height ? (s.width == 8    ? 0
                                           : s.width == 16 ? 1
                                           : s.width == 32 ? 2
                                                           : 3)
                                        : (s.width == 16 ? 2 : 3);
    return (uint16_t)(size << 14);
}

/* floor(a / b) for b > 0 and either sign of a. */
static int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

/* Whether a sprite at GBA position (x, y) of `size` shows any pixel on the screen. */
static bool on_screen(int x, int y, SpriteSize size) {
    return (y < 160 || y + size.height > 256) && (x < 240 || x + size.width > 512);
}

static void put(uint16_t* g, int x, int y, SpriteSize size, uint16_t flags0, uint16_t flags1, unsigned tile,
                uint16_t attr2) {
    g[0] = (uint16_t)((y & 0xFF) | shape_bits(size) | flags0);
    g[1] = (uint16_t)((x & 0x1FF) | size_bits(size) | flags1);
    g[2] = (uint16_t)(tile | attr2);
}

void sprites_convert(const uint8_t* oam, uint8_t obsel, unsigned first, const SpriteView* view,
                     uint16_t* gbaOam) {
    unsigned count = 0;
    for (unsigned i = 0; i < SPRITE_COUNT && count < SPRITE_COUNT; i++) {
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
            gy = floor_div(line * 160 + 80, 224) & 0xFF;
        } else {
            gy = (y - view->top) & 0xFF;
        }
        int gx = (x - view->left) & 0x1FF;
        if (!on_screen(gx, gy, size)) continue;
        uint16_t flags0 = view->blendPalettes && (attr & 8) ? 1u << 10 : 0;
        uint16_t flags1 = (uint16_t)((attr & 0x40 ? 1u << 12 : 0) | (attr & 0x80 ? 1u << 13 : 0));
        uint16_t attr2 = (uint16_t)(view->priority[attr >> 4 & 3] << 10 | (attr >> 1 & 7) << 12);
        unsigned tile = sprite_gba_tile(o[2] | (attr & 1) << 8);
        if (size.width != size.height && (attr & 0x80)) {
            /* The SNES flips a 16 x 32 or 32 x 64 sprite vertically as two squares, each in
               place: two square GBA sprites. */
            SpriteSize square = {size.width, size.width};
            put(gbaOam + 4 * count++, gx, gy, square, flags0, flags1, tile, attr2);
            if (count == SPRITE_COUNT) break;
            put(gbaOam + 4 * count++, gx, gy + size.width, square, flags0, flags1, tile + size.width / 8 * 32,
                attr2);
            continue;
        }
        put(gbaOam + 4 * count++, gx, gy, size, flags0, flags1, tile, attr2);
    }
    /* The rest hidden (attribute 0 bit 9 without the affine bit). */
    for (; count < SPRITE_COUNT; count++) {
        uint16_t* g = gbaOam + 4 * count;
        g[0] = 1u << 9;
        g[1] = g[2] = 0;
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
