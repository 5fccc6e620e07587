#include "mode7.h"

/* The difference of two 13-bit positions as the SNES takes it: 10 bits, with the sign of bit 13. */
static int32_t clip(int32_t n) {
    return (n & 0x2000) ? (n | ~0x3FF) : (n & 0x3FF);
}

void mode7_line(const SnesPpu* p, int line, int left, Affine* out) {
    int hflip = p->m7sel & 1, vflip = p->m7sel & 2;
    /* The first line shows the map's line 1, as for the other layers. */
    int32_t y = line + 1;
    if (vflip) y = 255 - y;
    int32_t h = clip((int16_t)p->m7Hofs - p->m7x), v = clip((int16_t)p->m7Vofs - p->m7y);
    /* Each product keeps whole 64ths, as the SNES's do; each pixel then adds a and c. */
    int32_t x0 = (p->m7a * h & ~63) + (p->m7b * v & ~63) + (p->m7b * y & ~63) + p->m7x * 256;
    int32_t y0 = (p->m7c * h & ~63) + (p->m7d * v & ~63) + (p->m7d * y & ~63) + p->m7y * 256;
    int32_t x = hflip ? 255 - left : left;
    out->x = x0 + p->m7a * x;
    out->y = y0 + p->m7c * x;
    out->pa = (int16_t)(hflip ? -p->m7a : p->m7a);
    out->pc = (int16_t)(hflip ? -p->m7c : p->m7c);
    out->pb = (int16_t)(vflip ? -p->m7b : p->m7b);
    out->pd = (int16_t)(vflip ? -p->m7d : p->m7d);
}
