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

static void put(uint16_t* g, int x, int y, uint16_t attr0, uint16_t attr1, unsigned tile, uint16_t attr2) {
    g[0] = (uint16_t)((y & 0xFF) | attr0);
    g[1] = (uint16_t)((x & 0x1FF) | attr1);
    g[2] = (uint16_t)(tile | attr2);
}

/* A 16 x 32 or 32 x 64 sprite flipped vertically: the SNES flips it as two squares, each in place,
   so it takes two square GBA sprites. Returns how many it wrote (one when only one is left). */
static __attribute__((noinline)) unsigned put_flipped_tall(uint16_t* g, unsigned room, int gx, int gy,
                                                           SpriteSize size, uint16_t flags0, uint16_t flags1,
                                                           unsigned tile, uint16_t attr2) {
    SpriteSize square = {size.width, size.width};
    uint16_t attr0 = (uint16_t)(shape_bits(square) | flags0), attr1 = (uint16_t)(size_bits(square) | flags1);
    put(g, gx, gy, attr0, attr1, tile, attr2);
    if (room == 1) return 1;
    put(g + 4, gx, gy + size.width, attr0, attr1, tile + size.width / 8 * 32, attr2);
    return 2;
}

void sprites_convert(const uint8_t* oam, uint8_t obsel, unsigned first, const SpriteView* view,
                     uint16_t* gbaOam) {
    /* What the frame's sprites share: the two sizes with their GBA shape and size bits, and the
       GBA priority of each SNES one. */
    SpriteSize sizes[2] = {sprite_size(obsel, false), sprite_size(obsel, true)};
    uint16_t attr0s[2], attr1s[2], priorities[4];
    for (unsigned k = 0; k < 2; k++) {
        attr0s[k] = shape_bits(sizes[k]);
        attr1s[k] = size_bits(sizes[k]);
    }
    for (unsigned q = 0; q < 4; q++)
        priorities[q] = (uint16_t)(view->priority[q] << 10);
    const unsigned blend = view->blendPalettes ? 1u << 10 : 0;
    const bool squeeze = view->squeeze;
    const int top = view->top, left = view->left;
    uint16_t* g = gbaOam;
    uint16_t* const end = gbaOam + 4 * SPRITE_COUNT;
    for (unsigned i = 0; i < SPRITE_COUNT && g < end; i++) {
        unsigned n = (first + i) & 127;
        const uint8_t* o = oam + 4 * n;
        unsigned high = oam[512 + n / 4] >> (2 * (n & 3));
        unsigned attr = o[3], large = high >> 1 & 1;
        int gy;
        if (squeeze) {
            int line = o[1] >= 224 ? o[1] - 256 : o[1]; /* a sprite that wraps in from the top */
            gy = floor_div(line * 160 + 80, 224) & 0xFF;
        } else {
            gy = (o[1] - top) & 0xFF;
        }
        int gx = ((o[0] | (high & 1) << 8) - left) & 0x1FF; /* 9 bits: 256-511 are -256..-1 */
        SpriteSize size = sizes[large];
        if (!on_screen(gx, gy, size)) continue;
        uint16_t flags0 = (uint16_t)((attr & 8) << 7 & blend);
        uint16_t flags1 = (uint16_t)((attr & 0xC0) << 6); /* horizontal and vertical flip */
        uint16_t attr2 = (uint16_t)(priorities[attr >> 4 & 3] | (attr & 0xE) << 11);
        unsigned tile = sprite_gba_tile(o[2] | (attr & 1) << 8);
        if ((attr & 0x80) && size.width != size.height) {
            g += 4 * put_flipped_tall(g, (unsigned)(end - g) / 4, gx, gy, size, flags0, flags1, tile, attr2);
            continue;
        }
        g[0] = (uint16_t)(gy | attr0s[large] | flags0);
        g[1] = (uint16_t)(gx | attr1s[large] | flags1);
        g[2] = (uint16_t)(tile | attr2);
        g += 4;
    }
    /* The rest hidden (attribute 0 bit 9 without the affine bit). */
    for (; g < end; g += 4) {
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
