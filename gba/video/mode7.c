#include "mode7.h"

void mode7_line(const SnesPpu* p, int line, int left, Affine* out) {
    int hflip = p->m7sel & 1, vflip = p->m7sel & 2;
    int x = hflip ? 255 - left : left;
    int y = vflip ? 255 - line : line;
    int32_t dx = x + (int16_t)p->m7Hofs - p->m7x, dy = y + (int16_t)p->m7Vofs - p->m7y;
    out->x = p->m7a * dx + p->m7b * dy + p->m7x * 256;
    out->y = p->m7c * dx + p->m7d * dy + p->m7y * 256;
    out->pa = (int16_t)(hflip ? -p->m7a : p->m7a);
    out->pc = (int16_t)(hflip ? -p->m7c : p->m7c);
    out->pb = (int16_t)(vflip ? -p->m7b : p->m7b);
    out->pd = (int16_t)(vflip ? -p->m7d : p->m7d);
}
