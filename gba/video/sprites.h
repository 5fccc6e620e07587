/* SNES sprites as GBA sprites. The SNES's two name tables of 256 4bpp tiles (16 x 16 tiles each)
   sit in the GBA's sprite tile memory in 2D mapping (32 x 32 tiles): table t's row r at GBA rows
   16t + r, its 16 columns at GBA columns 0-15 and again at 16-31, so that a large sprite that
   runs past a table's right edge wraps to its left as on the SNES. */
#ifndef FALDRANE_VIDEO_SPRITES_H
#define FALDRANE_VIDEO_SPRITES_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPRITE_COUNT 128

/* The GBA tile of SNES sprite tile n (bit 8: the second table). */
static inline unsigned sprite_gba_tile(unsigned n) {
    return (n >> 8 & 1) * 512 + (n >> 4 & 15) * 32 + (n & 15);
}

/* The byte address in SNES VRAM of tile n, for the name base and gap of $2101. */
static inline uint32_t sprite_tile_address(uint8_t obsel, unsigned n) {
    uint32_t base = (uint32_t)(obsel & 7) << 14;
    if (n & 0x100) base += (uint32_t)((obsel >> 3 & 3) + 1) << 13;
    return (base + (n & 0xFF) * 32) & 0xFFFF;
}

/* A sprite size of $2101 as pixels. */
typedef struct {
    uint8_t width, height;
} SpriteSize;
SpriteSize sprite_size(uint8_t obsel, bool large);

typedef struct {
    int left, top;       /* the first SNES column and line the GBA shows */
    bool squeeze;        /* all 224 lines in 160: positions scale, sprites keep their size */
    uint8_t priority[4]; /* the GBA priority of each SNES sprite priority */
    bool blendPalettes;  /* sprites of palettes 4-7 take part in colour math (semi-transparent) */
} SpriteView;

/* Writes the three attributes of each of the 128 GBA sprites (a sprite's fourth half-word is
   left alone: it holds the affine parameters): the SNES sprites that show on the screen, in their
   order from `first` (the one in front on both), then hidden ones. A 16 x 32 or 32 x 64 sprite
   flipped vertically takes two (the SNES flips it as two squares); past 128, sprites are left out. */
void sprites_convert(const uint8_t* oam, uint8_t obsel, unsigned first, const SpriteView* view,
                     uint16_t* gbaOam);

/* Converts the name tables' tiles that changed (each tile whose 16-byte blocks have a bit in
   `dirty`, one bit per block of SNES VRAM as the machine sets them; NULL: every tile) into the
   GBA's sprite tiles. */
void sprite_tiles_convert(const uint8_t* vram, uint8_t obsel, const uint32_t* dirty, uint32_t* gbaTiles);

#ifdef __cplusplus
}
#endif

#endif
