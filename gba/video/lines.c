/* The registers that change within a SNES frame, caught by the machine's line hook and kept per
   GBA line for the horizontal-blank DMA: scroll (or mode 7's registers), the windows' edges and
   one colour. The machine calls the hook only on lines after a PPU register or CGRAM write (and at
   the first line shown), and the hook only copies the registers as they stand into the frame's
   tables; at the end of the frame the tables take the GBA's form, the lines not written holding
   the line above's, and a table whose lines all equal the first is left off. */
#include "lines.h"

#include <stddef.h>

#include "placement.h"
#include "view.h"

int lines_gba_line(const Video* v, unsigned line) {
    if (v->squeeze) {
        int g = (int)line * 160 / 224;
        if (view_squeezed_line(g) == (int)line) return g;
        if (g + 1 < VIEW_LINES && view_squeezed_line(g + 1) == (int)line) return g + 1;
        return -1;
    }
    int g = (int)line - v->top;
    return g >= 0 && g < VIEW_LINES ? g : -1;
}

void lines_scroll_entry(const Video* v, const LayerPlan* plan, const uint16_t* raw, int g, uint16_t* out) {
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

/* What GBA line g adds to a SNES layer's scroll: the column shown first, and the line (the
   SNES's first line shows its layers' line 1). */
static inline uint32_t scroll_offset(const Video* v, int g) {
    return (uint32_t)v->left | (uint32_t)(lines_snes_line(v, g) - g + 1) << 16;
}

/* Line g's scroll, in the GBA's form for the backgrounds of scrollFrom, or mode 7's registers, and
   the windows' edges as the SNES holds them. */
static IWRAM_CODE void record(Video* v, const SnesPpu* p, int g) {
    VideoFrame* f = v->making;
    if ((v->regs.bgmode & 7) == 7) {
        int16_t* r = f->a.mode7[g];
        r[0] = p->m7a, r[1] = p->m7b, r[2] = p->m7c, r[3] = p->m7d;
        r[4] = p->m7x, r[5] = p->m7y, r[6] = (int16_t)p->m7Hofs, r[7] = (int16_t)p->m7Vofs;
    } else {
        /* HOFS and VOFS have 10 bits: the sums stay in their halves, and the GBA reads 9 bits. */
        uint32_t* r = f->a.scroll[g];
        uint32_t offset = v->squeeze ? scroll_offset(v, g) : v->scrollOffset;
        uint32_t from = *(const uint32_t*)v->scrollFrom;
        for (unsigned i = 0; i < 4; i++, from >>= 8) {
            unsigned n = from & 3;
            r[i] = (p->bgHofs[n] | (uint32_t)p->bgVofs[n] << 16) + offset;
        }
    }
    f->windows[g] = p->wh[0] | p->wh[1] << 8 | p->wh[2] << 16 | (uint32_t)p->wh[3] << 24;
    mark(v->recorded, g);
}

/* The colour the CGRAM port wrote last: the one before its address. */
static unsigned last_colour(const Snes* s) {
    return ((s->ppu.cgramAddress - 1) & 0x1FF) >> 1;
}

_Static_assert(offsetof(SnesMemory, cgram) % 4 == 0, "CGRAM copies a word at a time");
_Static_assert(offsetof(Video, scrollFrom) % 4 == 0, "a line reads scrollFrom as a word");

static __attribute__((noinline)) void baseline(Video* v, Snes* s) {
    v->baseline = true;
    /* A half-word at a time: a struct copy would be the program's byte memcpy. */
    const uint16_t* from = (const uint16_t*)&s->ppu;
    uint16_t* to = (uint16_t*)&v->regs;
    for (unsigned i = 0; i < sizeof(SnesPpu) / 2; i++)
        to[i] = from[i];
    /* The frame's palettes: CGRAM as it stands, or when it did not change the frame's that has
       them. */
    VideoFrame* f = v->making;
    const uint32_t* palette = 0;
    if (v->cgramWritten || s->cgramDirty) {
        palette = (const uint32_t*)s->cgram;
        v->paletteVersion++;
        v->paletteFrame = v->back;
        v->cgramWritten = false;
    } else if (f->paletteVersion != v->paletteVersion) {
        palette = v->frames[v->paletteFrame].bgPalette;
    }
    if (palette) {
        for (unsigned i = 0; i < 128; i++)
            f->bgPalette[i] = palette[i];
        f->paletteVersion = v->paletteVersion;
    }
    for (unsigned i = 0; i < 6; i++)
        v->recorded[i] = v->coloured[i] = 0;
    record(v, &s->ppu, 0);
    v->colourIndex = -1;
    s->ppuWritten = false;
    s->cgramDirty = false;
}

/* Writes outside the lines shown: the first line's copy takes those above it, and those below
   show in no line (CGRAM's reach the next frame's palettes). */
static inline void pass_over(Video* v, Snes* s) {
    v->cgramWritten |= s->cgramDirty;
    s->ppuWritten = s->cgramDirty = false;
}

static IWRAM_CODE __attribute__((noinline)) void colour_written(Snes* s, Video* v, int g);

/* The machine calls it on the lines after a PPU register or CGRAM write, and at the first line shown
   (lineHookFrom), whose registers are the frame's picture. */
IWRAM_CODE void video_line(Snes* s, unsigned line, void* ctx) {
    Video* v = ctx;
    if (!v->baseline) {
        if (line < s->lineHookFrom) {
            pass_over(v, s);
            return;
        }
        baseline(v, s);
        s->lineHookFrom = 0xFFFF;
        return;
    }
    int g = v->squeeze ? lines_gba_line(v, line) : (int)line - v->top;
    if ((unsigned)g >= VIEW_LINES) {
        /* A line the squeeze drops keeps its writes for the next. Below the last line shown
           the frame needs no more lines: the hook is off until the next frame (CGRAM's
           writes stay marked in the machine for the next). */
        if (line > (unsigned)lines_snes_line(v, VIEW_LINES - 1)) {
            pass_over(v, s);
            s->lineHook = 0;
        }
        return;
    }
    if (s->ppuWritten) {
        s->ppuWritten = false;
        record(v, &s->ppu, g);
    }
    if (s->cgramDirty) colour_written(s, v, g);
}

static IWRAM_CODE __attribute__((noinline)) void colour_written(Snes* s, Video* v, int g) {
    s->cgramDirty = false;
    v->cgramWritten = true;
    VideoFrame* f = v->making;
    unsigned k = last_colour(s);
    uint16_t value = (uint16_t)(s->cgram[2 * k] | s->cgram[2 * k + 1] << 8);
    if (v->colourIndex < 0) {
        /* The first colour to change follows from here on; the lines above had it as CGRAM did at
           the first line. */
        uint16_t before = (uint16_t)(f->bgPalette[k >> 1] >> (16 * (k & 1)));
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

/* The windows' table from the edges recorded, as WIN0H | WIN1H << 16. */
static __attribute__((noinline)) void window_table(Video* v, VideoFrame* f) {
    SnesPpu p;
    for (int g = 0; g < VIDEO_LINES; g++) {
        for (unsigned i = 0; i < 4; i++)
            p.wh[i] = (uint8_t)(f->windows[g] >> (8 * i));
        f->windows[g] = effects_window_positions(&p, v->left);
    }
}

/* The difference between line g's offsets and line g - 1's (squeezed, lines are dropped). */
static inline uint32_t offset_step(const Video* v, int g) {
    return v->squeeze ? scroll_offset(v, g) - scroll_offset(v, g - 1) : 0;
}

/* The scroll table for the frame's plan from the lines recorded, each line not written holding the
   one above's; whether a line differs from the first. */
static IWRAM_CODE bool scroll_table(Video* v, VideoFrame* f) {
    /* Per GBA background: the recorded word of the SNES layer it shows. */
    unsigned word[4];
    bool moved = false;
    for (unsigned i = 0; i < 4; i++) {
        unsigned n = v->plan.layer[i];
        word[i] = i;
        for (unsigned j = 0; j < 4; j++)
            if (v->scrollFrom[j] == n) word[i] = j;
        moved |= word[i] != i;
    }
    if (moved)
        for (int g = 0; g < VIDEO_LINES; g++) {
            if (!marked(v->recorded, g)) continue;
            uint32_t* e = f->a.scroll[g];
            uint32_t n[4] = {e[0], e[1], e[2], e[3]};
            e[0] = n[word[0]], e[1] = n[word[1]], e[2] = n[word[2]], e[3] = n[word[3]];
        }
    bool squeeze = v->squeeze;
    uint32_t* e = f->a.scroll[0];
    uint32_t c0 = e[0], c1 = e[1], c2 = e[2], c3 = e[3], differs = 0, rows = v->recorded[0];
    /* Once a line differs (unsqueezed), a written line needs no look: the lines not written after
       it take its values, read then. */
    const uint32_t* written = 0;
    for (int g = 1; g < VIDEO_LINES; g++) {
        e += 4;
        rows = g & 31 ? rows >> 1 : v->recorded[g >> 5];
        if (rows & 1) {
            if (differs && !squeeze) {
                written = e;
                continue;
            }
            uint32_t n0 = e[0], n1 = e[1], n2 = e[2], n3 = e[3];
            differs |= (n0 ^ c0) | (n1 ^ c1) | (n2 ^ c2) | (n3 ^ c3);
            c0 = n0, c1 = n1, c2 = n2, c3 = n3;
            continue;
        }
        if (written) c0 = written[0], c1 = written[1], c2 = written[2], c3 = written[3], written = 0;
        if (squeeze) {
            uint32_t step = offset_step(v, g);
            c0 += step, c1 += step, c2 += step, c3 += step;
        }
        e[0] = c0, e[1] = c1, e[2] = c2, e[3] = c3;
    }
    return differs != 0;
}

/* Which SNES layer's scroll each GBA background records in the next frame: those of the last plan,
   and the layers it does not show in the backgrounds it leaves free, so that every layer's is kept. */
void lines_begin(Video* v) {
    v->making = &v->frames[v->back];
    v->scrollOffset = scroll_offset(v, 0);
    uint8_t taken = 0;
    for (unsigned i = 0; i < 4; i++) {
        unsigned n = v->plan.layer[i];
        bool first = n < 4 && !(taken >> n & 1);
        v->scrollFrom[i] = first ? (uint8_t)n : LAYER_NONE;
        if (first) taken |= (uint8_t)(1u << n);
    }
    for (unsigned i = 0; i < 4; i++) {
        if (v->scrollFrom[i] != LAYER_NONE) continue;
        unsigned n = 0;
        while (taken >> n & 1)
            n++;
        v->scrollFrom[i] = (uint8_t)n;
        taken |= (uint8_t)(1u << n);
    }
}

/* Mode 7's table from the recorded registers: the parameters of each line, a line not written
   keeping the registers of the one above. */
static IWRAM_CODE void mode7_table(Video* v, VideoFrame* f) {
    Mode7Registers m;
    m.sel = v->regs.m7sel;
    for (int g = 0; g < VIDEO_LINES; g++) {
        if (g == 0 || marked(v->recorded, g)) {
            const int16_t* r = f->a.mode7[g];
            m.a = r[0], m.b = r[1], m.c = r[2], m.d = r[3], m.x = r[4], m.y = r[5], m.hofs = r[6],
            m.vofs = r[7];
        }
        mode7_line(&m, lines_snes_line(v, g), v->left, &f->a.affine[g]);
    }
}

/* Each line of a table not marked in `rows` takes the one above's; whether a marked line differs
   from the one above. */
static IWRAM_CODE bool fill_words(uint32_t* table, const uint32_t* rows) {
    uint32_t c = table[0], differs = 0, bits = rows[0];
    for (int g = 1; g < VIDEO_LINES; g++) {
        bits = g & 31 ? bits >> 1 : rows[g >> 5];
        if (bits & 1) {
            uint32_t n = table[g];
            differs |= n ^ c;
            c = n;
        } else {
            table[g] = c;
        }
    }
    return differs != 0;
}
static IWRAM_CODE void fill_halves(uint16_t* table, const uint32_t* rows) {
    uint16_t c = table[0];
    uint32_t bits = rows[0];
    for (int g = 1; g < VIDEO_LINES; g++) {
        bits = g & 31 ? bits >> 1 : rows[g >> 5];
        if (bits & 1)
            c = table[g];
        else
            table[g] = c;
    }
}

IWRAM_CODE void lines_finish(Video* v) {
    VideoFrame* f = &v->frames[v->back];
    bool mode7 = (v->regs.bgmode & 7) == 7;
    uint32_t written = v->recorded[0] & ~1u;
    for (unsigned i = 1; i < 6; i++)
        written |= v->recorded[i];
    /* Lines not written hold the line above's registers; a table runs where any line differs. */
    bool windowed = written && fill_words(f->windows, v->recorded);
    if (v->colourIndex >= 0) fill_halves(f->colour, v->coloured);
    v->lines = 0;
    /* Mode 7 starts every line on its own (mode7.h); squeezed, every line has its own vertical
       position. */
    if (mode7) {
        v->lines |= LINES_AFFINE;
        if (!written && !v->squeeze) {
            /* One matrix for the frame: the lines step on by b and d before the cut. */
            Mode7Registers m;
            mode7_registers(&v->regs, &m);
            mode7_lines(&m, lines_snes_line(v, 0), v->left, f->a.affine, VIDEO_LINES);
        } else {
            mode7_table(v, f);
        }
    } else if ((written || v->squeeze) && (scroll_table(v, f) || v->squeeze)) {
        v->lines |= LINES_SCROLL;
    }
    if (windowed) {
        v->lines |= LINES_WINDOWS;
        window_table(v, f);
    }
    if (v->colourIndex >= 0) v->lines |= LINES_COLOUR;
}
