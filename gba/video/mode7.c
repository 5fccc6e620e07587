#include "mode7.h"

#include "placement.h"

/* The difference of two 13-bit positions as the SNES takes it: 10 bits, with the sign of bit 13. */
static int32_t clip(int32_t n) {
    return (n & 0x2000) ? (n | ~0x3FF) : (n & 0x3FF);
}

IWRAM_CODE void mode7_line(const Mode7Registers* m, int line, int left, Affine* out) {
    int hflip = m->sel & 1, vflip = m->sel & 2;
    /* The first line shows the map's line 1, as for the other layers. */
    int32_t y = line + 1;
    if (vflip) y = 255 - y;
    int32_t h = clip(m->hofs - m->x), v = clip(m->vofs - m->y);
    /* Each product keeps whole 64ths, as the SNES's do; each pixel then adds a and c. */
    int32_t x0 = (m->a * h & ~63) + (m->b * v & ~63) + (m->b * y & ~63) + m->x * 256;
    int32_t y0 = (m->c * h & ~63) + (m->d * v & ~63) + (m->d * y & ~63) + m->y * 256;
    int32_t x = hflip ? 255 - left : left;
    out->x = x0 + m->a * x;
    out->y = y0 + m->c * x;
    out->pa = (int16_t)(hflip ? -m->a : m->a);
    out->pc = (int16_t)(hflip ? -m->c : m->c);
    out->pb = (int16_t)(vflip ? -m->b : m->b);
    out->pd = (int16_t)(vflip ? -m->d : m->d);
}

IWRAM_CODE void mode7_lines(const Mode7Registers* m, int line, int left, Affine* out, int count) {
    mode7_line(m, line, left, &out[0]);
    int vflip = m->sel & 2;
    int32_t y = line + 1;
    if (vflip) y = 255 - y;
    /* What of the start does not change from line to line, and b y and d y, which do. */
    int32_t bx = out[0].x - (m->b * y & ~63), dy0 = out[0].y - (m->d * y & ~63);
    int32_t by = m->b * y, dy = m->d * y, step = vflip ? -1 : 1;
    Affine a = out[0];
    for (int g = 1; g < count; g++) {
        by += step * m->b;
        dy += step * m->d;
        a.x = bx + (by & ~63);
        a.y = dy0 + (dy & ~63);
        out[g] = a;
    }
}
