/* Which part of the SNES picture the GBA's 240 x 160 screen shows: 160 of the SNES's lines, from
   a top line that the game's autoscroll settings move, and 240 of its 256 columns. */
#ifndef FALDRANE_VIDEO_VIEW_H
#define FALDRANE_VIDEO_VIEW_H

#include "faldrane_image.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VIEW_LINES 160
#define VIEW_TOP_MAX 64 /* 224 - 160 */

/* The top line: y = scrollOffset + 32 + floor(s * v / 256) - floor(s * 112 / 256), held to 0..64,
   where s is scrollScale and v the value in work RAM at the low 17 bits of scrollAddress (a byte,
   unsigned; with FLAG_16BIT a little-endian word, signed), less the value of the same width at
   scrollAddress2 with FLAG_DIFFERENCE. A word at the last byte of work RAM takes its high byte from
   the first. */
int view_top(const GameHeader* game, const uint8_t* wram);

/* The first SNES column shown: 8, or 0 or 16 as extraSettings choose. */
int view_left(uint32_t extraSettings);

/* With EXTRA_SQUEEZE the GBA shows all 224 lines, dropping 64 of them evenly: GBA line g shows
   SNES line view_squeezed_line(g), from 0 for line 0 to 223 for line 159. */
static inline int view_squeezed_line(int g) {
    return (g * 224 + 112) / 160;
}

#ifdef __cplusplus
}
#endif

#endif
