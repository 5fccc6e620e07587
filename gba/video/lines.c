/* The registers that change within a SNES frame, caught by the machine's line hook and kept per
   GBA line for the horizontal-blank DMA: scroll, mode 7, the windows' edges and one colour. The
   hook runs on every SNES line, so it does nothing unless a PPU register or CGRAM was written
   since the last line; a table starts only when its registers change below the first line shown,
   and is filled lazily, up to each change and at the end of the frame. */
#include "lines.h"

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

int lines_snes_line(const Video* v, int g) {
    return v->squeeze ? view_squeezed_line(g) : v->top + g;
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

static void fill(Video* v, unsigned table, int upto) {
    VideoFrame* f = &v->frames[v->back];
    for (int g = v->lastLine[table] + 1; g <= upto; g++) {
        switch (table) {
        case 0:
            lines_scroll_entry(v, &v->plan, v->lastScroll, g, f->a.scroll[g]);
            break;
        case 1:
            mode7_line(&v->lastMode7, lines_snes_line(v, g), v->left, &f->a.affine[g]);
            break;
        case 2:
            f->windows[g] = v->lastWindows;
            break;
        default:
            f->colour[g] = v->lastColour;
            break;
        }
    }
    if (upto > v->lastLine[table]) v->lastLine[table] = upto;
}

void lines_finish(Video* v) {
    for (unsigned t = 0; t < 4; t++)
        if (v->lines >> t & 1) fill(v, t, VIDEO_LINES - 1);
}

static bool mode7_changed(const SnesPpu* a, const SnesPpu* b) {
    return a->m7a != b->m7a || a->m7b != b->m7b || a->m7c != b->m7c || a->m7d != b->m7d || a->m7x != b->m7x ||
           a->m7y != b->m7y || a->m7Hofs != b->m7Hofs || a->m7Vofs != b->m7Vofs || a->m7sel != b->m7sel;
}

static uint32_t windows_of(const Video* v, const SnesPpu* p) {
    return effects_window_positions(p, v->left);
}

/* The colour the CGRAM port wrote last: the one before its address. */
static unsigned last_colour(const Snes* s) {
    return ((s->ppu.cgramAddress - 1) & 0x1FF) >> 1;
}

static void baseline(Video* v, Snes* s) {
    v->baseline = true;
    v->regs = s->ppu;
    for (unsigned i = 0; i < 256; i++)
        v->cgram[i] = (uint16_t)(s->cgram[2 * i] | s->cgram[2 * i + 1] << 8);
    for (unsigned i = 0; i < 4; i++) {
        v->lastScroll[i] = s->ppu.bgHofs[i];
        v->lastScroll[4 + i] = s->ppu.bgVofs[i];
        v->lastLine[i] = -1;
    }
    v->lastMode7 = s->ppu;
    v->lastWindows = windows_of(v, &s->ppu);
    v->colourIndex = -1;
    v->lines = 0;
    /* Mode 7 starts every line on its own (mode7.h); squeezed, every line has its own vertical
       position. */
    if ((s->ppu.bgmode & 7) == 7) v->lines = LINES_AFFINE;
    else if (v->squeeze) v->lines = LINES_SCROLL;
    s->ppuWritten = false;
    s->cgramDirty = false;
}

void video_line(Snes* s, unsigned line, void* ctx) {
    Video* v = ctx;
    int g = lines_gba_line(v, line);
    if (g < 0) return;
    if (!v->baseline) {
        baseline(v, s);
        return;
    }
    if (!s->ppuWritten && !s->cgramDirty) return;
    const SnesPpu* p = &s->ppu;
    if (s->ppuWritten) {
        s->ppuWritten = false;
        if ((v->regs.bgmode & 7) == 7) {
            if (mode7_changed(p, &v->lastMode7)) {
                fill(v, 1, g - 1);
                v->lastMode7 = *p;
                v->lines |= LINES_AFFINE;
            }
        } else {
            uint16_t raw[8];
            for (unsigned i = 0; i < 4; i++)
                raw[i] = p->bgHofs[i], raw[4 + i] = p->bgVofs[i];
            bool changed = false;
            for (unsigned i = 0; i < 8; i++)
                changed |= raw[i] != v->lastScroll[i];
            if (changed) {
                fill(v, 0, g - 1);
                for (unsigned i = 0; i < 8; i++)
                    v->lastScroll[i] = raw[i];
                v->lines |= LINES_SCROLL;
            }
        }
        uint32_t w = windows_of(v, p);
        if (w != v->lastWindows) {
            fill(v, 2, g - 1);
            v->lastWindows = w;
            v->lines |= LINES_WINDOWS;
        }
    }
    if (s->cgramDirty) {
        s->cgramDirty = false;
        unsigned k = last_colour(s);
        uint16_t value = (uint16_t)(s->cgram[2 * k] | s->cgram[2 * k + 1] << 8);
        if (v->colourIndex < 0 && k < 256 && value != v->cgram[k]) {
            v->colourIndex = (int16_t)k;
            v->lastColour = v->cgram[k];
            v->lines |= LINES_COLOUR;
        }
        if (v->colourIndex == (int)k && value != v->lastColour) {
            fill(v, 3, g - 1);
            v->lastColour = value;
        }
    }
}
