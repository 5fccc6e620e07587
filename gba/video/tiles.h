/* SNES tiles as GBA tiles. SNES tiles are planar: each row of 8 pixels is one byte per bit plane,
   the leftmost pixel in bit 7; a 2 bits-per-pixel tile is 16 bytes (planes 0 and 1 interleaved by
   row), a 4bpp tile two of those (planes 0/1, then 2/3), an 8bpp tile four. GBA tiles are
   chunky: a 4bpp row is one word with the leftmost pixel in the low nibble, an 8bpp row two words
   with the leftmost pixel in the low byte. Every function writes whole words, as GBA video memory
   needs. */
#ifndef FALDRANE_VIDEO_TILES_H
#define FALDRANE_VIDEO_TILES_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A 2bpp tile as a 4bpp GBA tile whose colours 1-3 become 4 * variant + 1..3, so that four
   4-colour palettes share one GBA palette bank (colour 0 stays transparent). Returns the OR of
   the pixels, 0 for a blank tile. */
uint32_t tile_2bpp(const uint8_t* snes, uint32_t* gba, unsigned variant);
/* A 4bpp tile: 8 words. Returns the OR of the pixels. */
uint32_t tile_4bpp(const uint8_t* snes, uint32_t* gba);
/* An 8bpp tile: 16 words. Returns the OR of the pixels. */
uint32_t tile_8bpp(const uint8_t* snes, uint32_t* gba);
/* Hi-res: two tiles side by side make 16 columns, of which the GBA shows every second, the main
   screen's: the odd ones, or the even ones (`even`) for a tile the SNES flips horizontally, whose
   odd screen columns show its even ones in reverse (the GBA flip then reverses them). `bpp` 2
   (with `variant` as above) or 4. Returns the OR of the pixels. */
uint32_t tile_hires(const uint8_t* left, const uint8_t* right, unsigned bpp, unsigned variant, bool even,
                    uint32_t* gba);

/* Mode 7 keeps its 128 x 128 map in the low bytes of the first 16K words of VRAM and 256 tiles of
   64 chunky 8-bit pixels in the high bytes: the GBA's affine map and 8bpp tiles, interleaved.
   Each takes `words` VRAM words from word `first` (even) into the GBA's map or tiles at the same
   index. */
void mode7_map(const uint8_t* vram, unsigned first, unsigned words, uint16_t* gbaMap);
void mode7_tiles(const uint8_t* vram, unsigned first, unsigned words, uint16_t* gbaTiles);

#ifdef __cplusplus
}
#endif

#endif
