/* The registers that change within a SNES frame, caught by the machine's line hook and kept per
   GBA line for the horizontal-blank DMA: scroll (or mode 7's registers), the windows' edges and
   one colour. The hook runs on every SNES line, so it does nothing unless a PPU register or CGRAM
   was written since the last line, and then only copies the registers as they stand into the
   frame's tables; at the end of the frame the lines not written take the line above's, and a
   table whose lines all equal the first is left off. */
#include "lines.h"

#include <stddef.h>

#include "placement.h"
#include "view.h"

IWRAM_CODE int lines_gba_line(const Video* v, unsigned line) {
    if (v->squeeze) {
        int g = (int)line * 160 / 224;
        if (view_squeezed_line(g) == (int)line) return g;
        if (g + 1 < VIEW_LINES && view_squeezed_line(g + 1) == (int)line) return g + 1;
        return -1;
    }
    int g = (int)line - v->top;
    return g >= 0 && g < VIEW_LINES ? g : -1;
}

IWRAM_CODE void lines_scroll_entry(const Video* v, const LayerPlan* plan, const uint16_t* raw, int g,
                                   uint16_t* out) {
    /* The SNES's first line shows its layers' line 1. */
    int vertical = lines_snes_line(v, g) - g + 1;
    for (unsigned i = 0; i < 4; i++) {
        unsigned n = plan->layer[i];
        if (n == LAYER_NONE) {
            out[2 * i] = out[2 * i + 1] = 0;
            continue;
        }
        out[2 * i] = (uint16_t)((raw[n] + v->left) & 0x1FF);
        out[2 * i + 1] = (uint16_t)((raw[4 + n] + vertical) & 0x1FF);
    }
}

static inline void mark(uint32_t* rows, int g) {
    rows[g >> 5] |= 1u << (g & 31);
}
static inline bool marked(const uint32_t* rows, int g) {
    return rows[g >> 5] >> (g & 31) & 1;
}

/* Line g's scroll (or mode 7's registers) and the windows' edges, as the SNES holds them. */
static IWRAM_CODE void record(Video* v, const SnesPpu* p, int g) {
    VideoFrame* f = &v->frames[v->back];
    if ((v->regs.bgmode & 7) == 7) {
        int16_t* r = f->a.mode7[g];
        r[0] = p->m7a, r[1] = p->m7b, r[2] = p->m7c, r[3] = p->m7d;
        r[4] = p->m7x, r[5] = p->m7y, r[6] = (int16_t)p->m7Hofs, r[7] = (int16_t)p->m7Vofs;
    } else {
        uint16_t* r = f->a.scroll[g];
        for (unsigned i = 0; i < 4; i++)
            r[i] = p->bgHofs[i], r[4 + i] = p->bgVofs[i];
    }
    f->windows[g] = p->wh[0] | p->wh[1] << 8 | p->wh[2] << 16 | (uint32_t)p->wh[3] << 24;
    mark(v->recorded, g);
}

/* The colour the CGRAM port wrote last: the one before its address. */
static unsigned last_colour(const Snes* s) {
    return ((s->ppu.cgramAddress - 1) & 0x1FF) >> 1;
}

_Static_assert(offsetof(Snes, cgram) % 4 == 0, "CGRAM copies a word at a time");

static void baseline(Video* v, Snes* s) {
    v->baseline = true;
    /* A half-word at a time: a struct copy would be the program's byte memcpy. */
    const uint16_t* from = (const uint16_t*)&s->ppu;
    uint16_t* to = (uint16_t*)&v->regs;
    for (unsigned i = 0; i < sizeof(SnesPpu) / 2; i++)
        to[i] = from[i];
    if (v->cgramWritten || s->cgramDirty) {
        const uint32_t* words = (const uint32_t*)s->cgram;
        for (unsigned i = 0; i < 128; i++)
            v->cgram[i] = words[i];
        v->paletteVersion++;
        v->cgramWritten = false;
    }
    for (unsigned i = 0; i < 6; i++)
        v->recorded[i] = v->coloured[i] = 0;
    record(v, &s->ppu, 0);
    v->colourIndex = -1;
    s->ppuWritten = false;
    s->cgramDirty = false;
}

static IWRAM_CODE __attribute__((noinline)) void line_written(Snes* s, unsigned line, Video* v);

IWRAM_CODE void video_line(Snes* s, unsigned line, void* ctx) {
    Video* v = ctx;
    /* Most lines change nothing: this much on them. */
    if (v->baseline && !(s->ppuWritten | s->cgramDirty)) return;
    line_written(s, line, v);
}

static IWRAM_CODE __attribute__((noinline)) void line_written(Snes* s, unsigned line, Video* v) {
    int g = lines_gba_line(v, line);
    if (g < 0) return;
    if (!v->baseline) {
        baseline(v, s);
        return;
    }
    if (s->ppuWritten) {
        s->ppuWritten = false;
        record(v, &s->ppu, g);
    }
    if (s->cgramDirty) {
        s->cgramDirty = false;
        v->cgramWritten = true;
        VideoFrame* f = &v->frames[v->back];
        unsigned k = last_colour(s);
        uint16_t value = (uint16_t)(s->cgram[2 * k] | s->cgram[2 * k + 1] << 8);
        if (v->colourIndex < 0) {
            /* The first colour to change follows from here on; the lines above had it as CGRAM
               did at the first line. */
            uint16_t before = (uint16_t)(v->cgram[k >> 1] >> (16 * (k & 1)));
            if (value == before) return;
            v->colourIndex = (int16_t)k;
            f->colour[0] = before;
            mark(v->coloured, 0);
        }
        if (v->colourIndex == (int)k) {
            f->colour[g] = value;
            mark(v->coloured, g);
        }
    }
}

/* The window edges of a table entry as WIN0H | WIN1H << 16. */
static uint32_t window_entry(uint32_t edges, int left) {
    SnesPpu p;
    for (unsigned i = 0; i < 4; i++)
        p.wh[i] = (uint8_t)(edges >> (8 * i));
    return effects_window_positions(&p, left);
}

IWRAM_CODE void lines_finish(Video* v) {
    VideoFrame* f = &v->frames[v->back];
    bool mode7 = (v->regs.bgmode & 7) == 7;
    /* Lines not written hold the line above's registers; a table runs where any line differs. */
    bool scrolled = false, windowed = false, written = false;
    for (unsigned i = 0; i < 6; i++)
        written |= (v->recorded[i] & (i ? ~0u : ~1u)) != 0;
    if (written || v->squeeze) {
        for (int g = 1; g < VIDEO_LINES; g++) {
            /* The raw registers, mode 7's too: eight half-words, four words. */
            uint32_t* r = (uint32_t*)f->a.scroll[g];
            const uint32_t* above = (const uint32_t*)f->a.scroll[g - 1];
            if (!marked(v->recorded, g)) {
                r[0] = above[0], r[1] = above[1], r[2] = above[2], r[3] = above[3];
                f->windows[g] = f->windows[g - 1];
            } else {
                scrolled |= (r[0] ^ above[0]) | (r[1] ^ above[1]) | (r[2] ^ above[2]) | (r[3] ^ above[3]);
                windowed |= f->windows[g] != f->windows[g - 1];
            }
        }
    }
    if (v->colourIndex >= 0)
        for (int g = 1; g < VIDEO_LINES; g++)
            if (!marked(v->coloured, g)) f->colour[g] = f->colour[g - 1];
    v->lines = 0;
    /* Mode 7 starts every line on its own (mode7.h); squeezed, every line has its own vertical
       position. */
    if (mode7) {
        v->lines |= LINES_AFFINE;
        Mode7Registers m;
        m.sel = v->regs.m7sel;
        if (!written && !v->squeeze) {
            /* One matrix for the frame: the lines step on by b and d before the cut. */
            mode7_registers(&v->regs, &m);
            mode7_lines(&m, lines_snes_line(v, 0), v->left, f->a.affine, VIDEO_LINES);
            goto rest;
        }
        for (int g = 0; g < VIDEO_LINES; g++) {
            const int16_t* r = f->a.mode7[g];
            m.a = r[0], m.b = r[1], m.c = r[2], m.d = r[3], m.x = r[4], m.y = r[5], m.hofs = r[6],
            m.vofs = r[7];
            mode7_line(&m, lines_snes_line(v, g), v->left, &f->a.affine[g]);
        }
    } else if (scrolled || v->squeeze) {
        v->lines |= LINES_SCROLL;
        /* Per GBA background: the raw register of its horizontal scroll (8 for none). */
        unsigned from[4];
        for (unsigned i = 0; i < 4; i++)
            from[i] = v->plan.layer[i] == LAYER_NONE ? 8 : v->plan.layer[i];
        for (int g = 0; g < VIDEO_LINES; g++) {
            uint16_t raw[9];
            for (unsigned i = 0; i < 8; i++)
                raw[i] = f->a.scroll[g][i];
            raw[8] = 0;
            /* The SNES's first line shows its layers' line 1. */
            int vertical = lines_snes_line(v, g) - g + 1;
            uint16_t* out = f->a.scroll[g];
            for (unsigned i = 0; i < 4; i++) {
                unsigned n = from[i];
                out[2 * i] = n == 8 ? 0 : (uint16_t)((raw[n] + v->left) & 0x1FF);
                out[2 * i + 1] = n == 8 ? 0 : (uint16_t)((raw[4 + n] + vertical) & 0x1FF);
            }
        }
    }
rest:
    if (windowed) {
        v->lines |= LINES_WINDOWS;
        for (int g = 0; g < VIDEO_LINES; g++)
            f->windows[g] = window_entry(f->windows[g], v->left);
    }
    if (v->colourIndex >= 0) v->lines |= LINES_COLOUR;
}
