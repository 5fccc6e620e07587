#include "tiles.h"

/* kSpread[b]: the 8 bits of b as 8 nibbles of 0 or 1, bit 7 in the lowest nibble. One lookup per
   plane byte is what makes the conversion cheap. */
#define SPREAD(b)                                                                                            \
    ((((b) >> 7) & 1u) | (((b) >> 6) & 1u) << 4 | (((b) >> 5) & 1u) << 8 | (((b) >> 4) & 1u) << 12 |         \
     (((b) >> 3) & 1u) << 16 | (((b) >> 2) & 1u) << 20 | (((b) >> 1) & 1u) << 24 | ((b)&1u) << 28)
#define SPREAD4(b) SPREAD(b), SPREAD((b) + 1), SPREAD((b) + 2), SPREAD((b) + 3)
#define SPREAD16(b) SPREAD4(b), SPREAD4((b) + 4), SPREAD4((b) + 8), SPREAD4((b) + 12)
#define SPREAD64(b) SPREAD16(b), SPREAD16((b) + 16), SPREAD16((b) + 32), SPREAD16((b) + 48)
static const uint32_t kSpread[256] = {SPREAD64(0), SPREAD64(64), SPREAD64(128), SPREAD64(192)};

uint32_t tile_2bpp(const uint8_t* snes, uint32_t* gba, unsigned variant) {
    const uint32_t* t = kSpread;
    uint32_t any = 0, offset = variant << 2;
    for (unsigned y = 0; y < 8; y++) {
        uint32_t p0 = snes[2 * y], p1 = snes[2 * y + 1];
        uint32_t row = t[p0] | t[p1] << 1;
        /* The spread of the occupied pixels has a 1 in each of their nibbles. */
        row |= t[p0 | p1] * offset;
        gba[y] = row;
        any |= row;
    }
    return any;
}

uint32_t tile_4bpp(const uint8_t* snes, uint32_t* gba) {
    const uint32_t* t = kSpread;
    uint32_t any = 0;
    for (unsigned y = 0; y < 8; y++) {
        uint32_t row =
            t[snes[2 * y]] | t[snes[2 * y + 1]] << 1 | t[snes[16 + 2 * y]] << 2 | t[snes[17 + 2 * y]] << 3;
        gba[y] = row;
        any |= row;
    }
    return any;
}

/* The low nibbles of four pixels (nibbles 0-3 of n) as four bytes. */
static inline uint32_t nibbles_to_bytes(uint32_t n) {
    n = (n & 0x00FFu) | (n & 0xFF00u) << 8;
    return (n & 0x000F000Fu) | (n & 0x00F000F0u) << 4;
}

uint32_t tile_8bpp(const uint8_t* snes, uint32_t* gba) {
    const uint32_t* t = kSpread;
    uint32_t any = 0;
    for (unsigned y = 0; y < 8; y++) {
        uint32_t low =
            t[snes[2 * y]] | t[snes[2 * y + 1]] << 1 | t[snes[16 + 2 * y]] << 2 | t[snes[17 + 2 * y]] << 3;
        uint32_t high = t[snes[32 + 2 * y]] | t[snes[33 + 2 * y]] << 1 | t[snes[48 + 2 * y]] << 2 |
                        t[snes[49 + 2 * y]] << 3;
        uint32_t w0 = nibbles_to_bytes(low) | nibbles_to_bytes(high) << 4;
        uint32_t w1 = nibbles_to_bytes(low >> 16) | nibbles_to_bytes(high >> 16) << 4;
        gba[2 * y] = w0;
        gba[2 * y + 1] = w1;
        any |= w0 | w1;
    }
    return any;
}

/* Every second bit of two plane bytes (columns 1, 3, 5, 7 of each, or 0, 2, 4, 6) as one plane
   byte, the left tile's first. */
static inline uint32_t half_columns(uint32_t left, uint32_t right, unsigned first) {
    uint32_t r = 0;
    for (unsigned i = 0; i < 4; i++) {
        r |= ((left >> (7 - first - 2 * i)) & 1u) << (7 - i);
        r |= ((right >> (7 - first - 2 * i)) & 1u) << (3 - i);
    }
    return r;
}

uint32_t tile_hires(const uint8_t* left, const uint8_t* right, unsigned bpp, unsigned variant, bool even,
                    uint32_t* gba) {
    uint8_t planar[32];
    unsigned bytes = bpp * 8;
    for (unsigned i = 0; i < bytes; i++)
        planar[i] = (uint8_t)half_columns(left[i], right[i], even ? 0 : 1);
    return bpp == 2 ? tile_2bpp(planar, gba, variant) : tile_4bpp(planar, gba);
}

void mode7_map(const uint8_t* vram, unsigned first, unsigned words, uint16_t* gbaMap) {
    for (unsigned w = first; w < first + words; w += 2)
        gbaMap[w >> 1] = (uint16_t)(vram[2 * w] | vram[2 * w + 2] << 8);
}

void mode7_tiles(const uint8_t* vram, unsigned first, unsigned words, uint16_t* gbaTiles) {
    for (unsigned w = first; w < first + words; w += 2)
        gbaTiles[w >> 1] = (uint16_t)(vram[2 * w + 1] | vram[2 * w + 3] << 8);
}
