#include "video.h"

#include "lines.h"
#include "sprites.h"
#include "tiles.h"
#include "view.h"

#define GBA_MODE7_MAP_BLOCK 8 /* the affine map at 16 KiB, its tiles at 0 */

void video_start(Video* v, Snes* s, const GameHeader* game, const VideoMemory* memory) {
    __builtin_memset(v, 0, sizeof *v);
    v->game = game;
    v->memory = *memory;
    v->left = view_left(game->extraSettings);
    v->squeeze = (game->extraSettings & EXTRA_SQUEEZE) != 0;
    cache_clear(&v->cache);
    v->shown = v->frames[0].number = 0xFFFFFFFFu; /* nothing shown yet */
    v->ready = -1;
    v->back = 1;
    v->presented = -1;
    v->cgramWritten = true;
    /* Frames made for nothing yet: versions no frame has. */
    for (unsigned i = 0; i < 3; i++)
        v->frames[i].oamVersion = v->frames[i].paletteVersion = 0xFFFFFFFFu;
    /* Units 0 and 1 stay blank. */
    for (unsigned i = 0; i < 16; i++)
        v->memory.bg[i] = 0;
    s->lineHook = video_line;
    s->lineHookCtx = v;
}

void video_begin_frame(Video* v, Snes* s) {
    /* With MORE_FRAME_SKIP every second frame is run but not drawn: what it changed shows with
       the next (the machine's dirty bits wait for it). */
    v->skipping = (v->game->flags >> MORE_SETTINGS_SHIFT & MORE_FRAME_SKIP) && (v->number & 1);
    s->lineHook = v->skipping ? 0 : video_line;
    if (v->skipping) return;
    v->top = v->squeeze ? 0 : view_top(v->game, s->wram);
    v->baseline = false;
    /* A buffer neither on the screen nor waiting: the interrupt may take the waiting one to the
       screen meanwhile, which leaves the choice good. */
    unsigned front = v->front, ready = (unsigned)v->ready;
    v->back = 0;
    while (v->back == front || v->back == ready)
        v->back++;
}

/* The layers that show: the main screen's, and the sub screen's where colour math adds it. */
static uint8_t shown_layers(const SnesPpu* p) {
    uint8_t shown = p->tm;
    bool subMath = (p->cgwsel & 2) && (p->cgadsub & 0x3F) && (p->cgwsel >> 4 & 3) != 3;
    if (subMath) shown |= p->ts;
    return shown;
}

static uint16_t* map_of(const Video* v, unsigned block) {
    return (uint16_t*)v->memory.bg + block * 0x400;
}

/* Mode 7's map and tiles from the blocks of VRAM's first 32 KiB that changed (all of them with
   `all`). */
static void update_mode7(Video* v, const Snes* s, bool all) {
    uint16_t* tiles = (uint16_t*)v->memory.bg;
    uint16_t* map = map_of(v, GBA_MODE7_MAP_BLOCK);
    for (unsigned w = 0; w < 64; w++) {
        uint32_t bits = all ? 0xFFFFFFFFu : s->vramDirty[w];
        if (!bits) continue;
        for (unsigned b = 0; b < 32; b++) {
            if (!(bits >> b & 1)) continue;
            unsigned first = (w * 32 + b) * 8;
            mode7_map(s->vram, first, 8, map);
            mode7_tiles(s->vram, first, 8, tiles);
        }
    }
}

/* Every layer's map made again, from a cache started afresh. */
static void restart_cache(Video* v) {
    cache_clear(&v->cache);
    for (unsigned n = 0; n < 4; n++)
        v->maps[n].valid = false;
}

/* `dirty`: the machine's bitmap of written blocks, or NULL when nothing was written. */
static void update_backgrounds(Video* v, Snes* s, uint8_t shown, const uint32_t* dirty) {
    const SnesPpu* p = &v->regs;
    if (v->mode7) {
        v->mode7 = false;
        restart_cache(v);
    }
    if (dirty) cache_refresh(&v->cache, s->vram, v->memory.bg, dirty);
    for (int attempt = 0; attempt < 2; attempt++) {
        bool fits = true;
        for (unsigned n = 0; n < 4 && fits; n++) {
            if (!(shown >> n & 1)) continue;
            MapSource source;
            maps_source(p, n, &source);
            uint16_t* copy = v->copyBlock[n] ? map_of(v, v->copyBlock[n]) : 0;
            fits = maps_update(&v->maps[n], &source, false, dirty, s->vram, &v->cache, v->memory.bg,
                               map_of(v, MAP_BLOCK(n)), copy);
        }
        if (fits || attempt) break;
        restart_cache(v);
    }
}

/* Copies for the layers the plan splits, each in the blocks of a layer not shown. */
static void place_copies(Video* v, const LayerPlan* plan, uint8_t shown) {
    uint8_t used = shown & layers_of_mode(v->regs.bgmode & 7);
    for (unsigned n = 0; n < 4; n++) {
        if (!(plan->split >> n & 1)) {
            v->copyBlock[n] = 0;
            continue;
        }
        unsigned block = v->copyBlock[n];
        bool keep = block && !(used >> ((block - 16) / 4) & 1);
        if (!keep) {
            for (int m = 3; m >= 0; m--)
                if (!(used >> m & 1)) {
                    block = MAP_BLOCK(m);
                    break;
                }
            v->maps[(block - 16) / 4].valid = false;
            v->copyBlock[n] = (uint8_t)block;
            maps_make_copy(&v->maps[n], map_of(v, MAP_BLOCK(n)), map_of(v, block));
        }
        used |= (uint8_t)(1u << ((block - 16) / 4));
    }
}

/* Words copied one by one: the program has no fast memcpy. */
static void copy_words(uint32_t* dst, const uint32_t* src, unsigned words) {
    for (unsigned i = 0; i < words; i++)
        dst[i] = src[i];
}

static bool same_bytes(const void* a, const void* b, unsigned size) {
    const uint8_t *x = a, *y = b;
    for (unsigned i = 0; i < size; i++)
        if (x[i] != y[i]) return false;
    return true;
}

_Static_assert(sizeof(VideoRegisters) % 4 == 0, "the registers copy a word at a time");

/* Whether two register states show the same picture (the ports' addresses and latches aside). */
static bool same_picture_registers(const SnesPpu* a, const SnesPpu* b) {
    if (a->inidisp != b->inidisp || a->obsel != b->obsel || a->oamBaseAddress != b->oamBaseAddress ||
        a->oamPriority != b->oamPriority || a->bgmode != b->bgmode || a->mosaic != b->mosaic ||
        a->bgnba[0] != b->bgnba[0] || a->bgnba[1] != b->bgnba[1] || a->m7sel != b->m7sel ||
        a->m7a != b->m7a || a->m7b != b->m7b || a->m7c != b->m7c || a->m7d != b->m7d || a->m7x != b->m7x ||
        a->m7y != b->m7y || a->m7Hofs != b->m7Hofs || a->m7Vofs != b->m7Vofs || a->w12sel != b->w12sel ||
        a->w34sel != b->w34sel || a->wobjsel != b->wobjsel || a->wbglog != b->wbglog ||
        a->wobjlog != b->wobjlog || a->tm != b->tm || a->ts != b->ts || a->tmw != b->tmw ||
        a->tsw != b->tsw || a->cgwsel != b->cgwsel || a->cgadsub != b->cgadsub || a->setini != b->setini)
        return false;
    for (unsigned i = 0; i < 4; i++)
        if (a->bgsc[i] != b->bgsc[i] || a->bgHofs[i] != b->bgHofs[i] || a->bgVofs[i] != b->bgVofs[i] ||
            a->wh[i] != b->wh[i])
            return false;
    return a->fixedColour[0] == b->fixedColour[0] && a->fixedColour[1] == b->fixedColour[1] &&
           a->fixedColour[2] == b->fixedColour[2];
}

/* The frame's GBA registers, made again only when the registers, the plan or the window changed. */
static void make_registers(Video* v, const LayerPlan* plan, uint8_t shown) {
    const SnesPpu* p = &v->regs;
    if (v->imageValid && v->imageTop == v->top && same_bytes(plan, &v->imagePlan, sizeof *plan) &&
        same_picture_registers(p, &v->imageRegs))
        return;
    VideoRegisters* r = &v->image;
    Effects e;
    effects_compute(p, plan, v->left, &e);
    bool mode7 = (p->bgmode & 7) == 7;
    uint16_t dispcnt = mode7 ? 2 : 0;
    for (unsigned i = 0; i < 4; i++) {
        r->bgcnt[i] = 0;
        unsigned n = plan->layer[i];
        if (n == LAYER_NONE) continue;
        dispcnt |= (uint16_t)(0x100u << i);
        uint16_t cnt = (uint16_t)(plan->priority[i] | (e.mosaicLayers >> i & 1) << 6);
        if (mode7) {
            cnt |= (uint16_t)(1u << 7 | GBA_MODE7_MAP_BLOCK << 8 | 3u << 14 | mode7_wrap(p));
        } else {
            const MapSource* m = &v->maps[n].source;
            unsigned block = plan->copy[i] ? v->copyBlock[n] : MAP_BLOCK(n);
            cnt |= (uint16_t)((m->kind == KIND_8BPP) << 7 | block << 8 | maps_screen_size(m));
        }
        r->bgcnt[i] = cnt;
    }
    if (shown & 0x10) dispcnt |= 1u << 12;
    dispcnt |= e.windows;
    if (e.blank) dispcnt &= 0x0007;
    r->dispcnt = dispcnt;

    uint16_t raw[8];
    for (unsigned i = 0; i < 4; i++)
        raw[i] = p->bgHofs[i], raw[4 + i] = p->bgVofs[i];
    lines_scroll_entry(v, plan, raw, 0, r->scroll);
    Mode7Registers m7;
    mode7_registers(p, &m7);
    mode7_line(&m7, lines_snes_line(v, 0), v->left, &r->bg2);
    r->win0h = e.win0h;
    r->win1h = e.win1h;
    r->win0v = r->win1v = VIEW_LINES;
    r->winin = e.winin;
    r->winout = e.winout;
    r->mosaic = e.mosaic;
    r->bldcnt = e.bldcnt;
    r->bldalpha = e.bldalpha;
    r->bldy = e.bldy;
    v->imageBlendSprites = e.blendSprites;
    v->imageRegs = *p;
    v->imagePlan = *plan;
    v->imageTop = v->top;
    v->imageValid = true;
}

/* The sprites, made again only when OAM or what they depend on changed. */
static void make_sprites(Video* v, Snes* s, const LayerPlan* plan) {
    const SnesPpu* p = &v->regs;
    SpriteView view = {v->left, v->top, v->squeeze, {0}, v->imageBlendSprites};
    bool same =
        v->spritesValid && view.top == v->spriteView.top && view.blendPalettes == v->spriteView.blendPalettes;
    for (unsigned q = 0; q < 4; q++) {
        view.priority[q] = plan->objPriority[q];
        same = same && view.priority[q] == v->spriteView.priority[q];
    }
    unsigned first = p->oamPriority ? (p->oamBaseAddress >> 1) & 127 : 0;
    if (s->oamDirty || !same || first != v->spriteFirst || p->obsel != v->spriteObsel) {
        sprites_convert(s->oam, p->obsel, first, &view, (uint16_t*)v->oam);
        v->spriteView = view;
        v->spriteFirst = (uint16_t)first;
        v->spriteObsel = p->obsel;
        v->spritesValid = true;
        v->oamVersion++;
        s->oamDirty = false;
    }
}

void video_end_frame(Video* v, Snes* s) {
    if (v->skipping) {
        v->number++;
        return;
    }
    if (!v->baseline) video_line(s, (unsigned)lines_snes_line(v, 0), v);
    VideoFrame* f = &v->frames[v->back];
    if ((v->regs.setini & 1) && s->ppu.field) {
        /* Interlaced, the GBA shows one field: the other's frame shows the picture before it
           (what changed meanwhile shows with the next field). */
        const VideoFrame* last = &v->frames[v->ready >= 0 ? v->ready : v->front];
        *f = *last;
        f->number = v->number++;
        v->ready = (int8_t)v->back;
        return;
    }
    const SnesPpu* p = &v->regs;
    unsigned mode = p->bgmode & 7;
    uint8_t shown = shown_layers(p);

    /* Video memory: only what changed, and only for what shows. */
    uint32_t written = 0;
    for (unsigned w = 0; w < 128; w++)
        written |= s->vramDirty[w];
    const uint32_t* dirty = written ? s->vramDirty : 0;
    if (mode == 7) {
        bool all = !v->mode7;
        v->mode7 = true;
        if (all || dirty) update_mode7(v, s, all);
        for (unsigned n = 0; n < 4; n++)
            v->maps[n].valid = false;
    } else {
        update_backgrounds(v, s, shown, dirty);
    }
    if (shown & 0x10) {
        uint8_t base = p->obsel & 0x1F;
        bool all = !v->objValid || base != v->objBase;
        if (all || dirty) sprite_tiles_convert(s->vram, p->obsel, all ? 0 : dirty, v->memory.obj);
        v->objBase = base;
        v->objValid = true;
    } else {
        /* Tiles written meanwhile are not followed: all of them again when sprites show. */
        v->objValid = false;
    }
    if (written)
        for (unsigned w = 0; w < 128; w++)
            s->vramDirty[w] = 0;

    LayerInput in = {(uint8_t)mode, (p->bgmode & 8) != 0, shown, {{0, 0}}};
    for (unsigned n = 0; n < 4; n++)
        in.counts[n] = v->maps[n].counts;
    LayerPlan plan;
    layers_plan(&in, &plan);
    if (mode != 7) place_copies(v, &plan, shown);
    v->plan = plan;

    make_registers(v, &plan, shown);
    copy_words((uint32_t*)&f->regs, (const uint32_t*)&v->image, sizeof f->regs / 4);
    make_sprites(v, s, &plan);
    if (f->oamVersion != v->oamVersion) {
        copy_words(f->oam, v->oam, 256);
        f->oamVersion = v->oamVersion;
    }
    lines_finish(v);
    f->lines = v->lines;
    f->colourIndex = (uint8_t)(v->colourIndex < 0 ? 0 : v->colourIndex);
    /* The palettes as CGRAM stood at the first line shown, the colour a table follows as on that
       line. */
    uint32_t paletteVersion = v->paletteVersion + ((v->lines & LINES_COLOUR) ? 1u << 31 | f->colour[0] : 0);
    if (f->paletteVersion != paletteVersion) {
        copy_words(f->bgPalette, v->cgram, 128);
        copy_words(f->objPalette, v->cgram + 64, 64);
        if (v->lines & LINES_COLOUR) {
            unsigned k = f->colourIndex, shift = 16 * (k & 1);
            f->bgPalette[k >> 1] = (f->bgPalette[k >> 1] & ~(0xFFFFu << shift)) | (uint32_t)f->colour[0]
                                                                                      << shift;
        }
        f->paletteVersion = paletteVersion;
    }
    f->number = v->number++;
    /* Ready for the vertical blank, in place of a frame that waited in vain. */
    v->ready = (int8_t)v->back;
}
