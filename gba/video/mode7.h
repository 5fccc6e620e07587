/* Mode 7 on the GBA's affine background 2. The SNES finds the map pixel of screen pixel (x, y) as
     X = a (x' + hofs - cx) + b (y' + vofs - cy) + 256 cx,  Y = c (x' + hofs - cx) + d (y' + vofs - cy) + 256 cy
   in 1/256 pixels, with x' = 255 - x and y' = 255 - y when $211A flips the screen; the GBA steps
   from a line's first pixel by (PA, PC) each pixel. So each line's start point and steps follow
   from the registers, and a line whose registers changed gets its own. */
#ifndef FALDRANE_VIDEO_MODE7_H
#define FALDRANE_VIDEO_MODE7_H

#include "snes/snes.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* BG2PA-PD, BG2X, BG2Y: the registers' order, so that a line's set is one copy. */
typedef struct {
    int16_t pa, pb, pc, pd;
    int32_t x, y;
} Affine;

/* The parameters that show SNES screen line `line` from SNES column `left` on. */
void mode7_line(const SnesPpu* p, int line, int left, Affine* out);

/* BG2CNT's bit 13: the map repeats outside its 1024 x 1024 pixels ($211A bits 6-7 below 2). Past
   the edge the SNES shows transparency (2) or tile 0 (3); the GBA shows transparency for both. */
static inline uint16_t mode7_wrap(const SnesPpu* p) { return (p->m7sel & 0x80) ? 0 : 1u << 13; }

#ifdef __cplusplus
}
#endif

#endif
