/* Mode 7 on the GBA's affine background 2. The SNES finds the map pixel (X, Y), in 1/256 pixels,
   of screen pixel (x, y) as
     X = [a h] + [b v] + [b y'] + 256 cx + a x',  Y = [c h] + [d v] + [d y'] + 256 cy + c x'
   where h = hofs - cx and v = vofs - cy (each cut to 10 bits and a sign), [n] is n without its low
   6 bits, y' is y + 1 (255 - (y + 1) when $211A flips the screen vertically) and x' is x (255 - x
   flipped horizontally): measured on the judge. The GBA steps from a line's first pixel by
   (PA, PC), so every line gets its own start: the cut products make the starts of a frame with
   one matrix differ from the GBA's own steps of (PB, PD). */
#ifndef FALDRANE_VIDEO_MODE7_H
#define FALDRANE_VIDEO_MODE7_H

#include "snes/snes.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* BG2PA-PD, BG2X, BG2Y: the registers' order, so that a line's set is one copy. */
typedef struct {
    int16_t pa, pb, pc, pd;
    int32_t x, y;
} Affine;

/* Mode 7's registers alone, for the lines that keep them. */
typedef struct {
    int16_t a, b, c, d, x, y, hofs, vofs;
    uint8_t sel;
} Mode7Registers;

static inline void mode7_registers(const SnesPpu* p, Mode7Registers* m) {
    m->a = p->m7a, m->b = p->m7b, m->c = p->m7c, m->d = p->m7d, m->x = p->m7x, m->y = p->m7y;
    m->hofs = (int16_t)p->m7Hofs, m->vofs = (int16_t)p->m7Vofs, m->sel = p->m7sel;
}

static inline bool mode7_same(const Mode7Registers* m, const SnesPpu* p) {
    return m->a == p->m7a && m->b == p->m7b && m->c == p->m7c && m->d == p->m7d && m->x == p->m7x &&
           m->y == p->m7y && m->hofs == (int16_t)p->m7Hofs && m->vofs == (int16_t)p->m7Vofs &&
           m->sel == p->m7sel;
}

/* The parameters that show SNES screen line `line` from SNES column `left` on. */
void mode7_line(const Mode7Registers* m, int line, int left, Affine* out);
/* The same for `count` lines from `line` on, into out[0] to out[count - 1]. */
void mode7_lines(const Mode7Registers* m, int line, int left, Affine* out, int count);

/* BG2CNT's bit 13: the map repeats outside its 1024 x 1024 pixels ($211A bits 6-7 below 2). Past
   the edge the SNES shows transparency (2) or tile 0 (3); the GBA shows transparency for both. */
static inline uint16_t mode7_wrap(const SnesPpu* p) {
    return (p->m7sel & 0x80) ? 0 : 1u << 13;
}

#ifdef __cplusplus
}
#endif

#endif
