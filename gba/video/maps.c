/*
 * Turns a SNES background's map in VRAM into GBA map entries, having the tile cache supply each
 * tile an entry names. The registers are first boiled down to a MapSource; maps_update compares it
 * with the one kept in the LayerMap and remakes either the whole map or just the dirty blocks.
 * Each entry made also leaves a two-bit class (bit 0 priority, bit 1 blank) and adjusts the low
 * and high counts. maps_make_copy works from those classes, so it needs an up-to-date map.
 */
#include "maps.h"

void maps_source(const SnesPpu* p, unsigned n, MapSource* out) {
    unsigned mode = p->bgmode & 7;
    uint8_t sc = p->bgsc[n];
    /* The cast drops bit 16, wrapping the base into 64 KB: 0xFC gives 0x1F800, kept as 0xF800. */
    out->mapBase = (uint16_t)((sc & 0xFC) << 9);
    out->size = sc & 3;
    out->charBase = (uint16_t)((p->bgnba[n >> 1] >> ((n & 1) * 4) & 15) << 13);
    out->big = (p->bgmode >> (4 + n)) & 1;
    out->bankBase = mode == 0 ? (uint8_t)(2 * n) : 0;
    unsigned bpp;
    switch (mode) {
    case 0:
        bpp = 2;
        break;
    case 1:
        bpp = n < 2 ? 4 : 2;
        break;
    case 2:
    case 6:
        bpp = 4;
        break;
    case 3:
        bpp = n == 0 ? 8 : 4;
        break;
    case 4:
        bpp = n == 0 ? 8 : 2;
        break;
    case 5:
        bpp = n == 0 ? 4 : 2;
        break;
    default:
        bpp = 8;
        break;
    }
    bool hires = mode == 5 || mode == 6;
    out->kind = bpp == 8 ? KIND_8BPP
                : hires  ? (bpp == 4 ? KIND_HIRES_4BPP : KIND_HIRES_2BPP)
                         : (bpp == 4 ? KIND_4BPP : KIND_2BPP);
}

/* Finished entries have the tile's unit and palette bank baked in, so a change in any of these
   fields makes the old map useless. */
static bool same_source(const MapSource* a, const MapSource* b) {
    return a->mapBase == b->mapBase && a->charBase == b->charBase && a->size == b->size &&
           a->kind == b->kind && a->bankBase == b->bankBase && a->big == b->big;
}

/* Bytes of one tile of a kind, and of the step from tile t to tile t + 1. */
static unsigned tile_bytes(unsigned kind) {
    return kind == KIND_8BPP ? 64 : kind == KIND_4BPP || kind == KIND_HIRES_4BPP ? 32 : 16;
}

typedef struct {
    const MapSource* source;
    const uint8_t* vram;
    TileCache* cache;
    uint32_t* pool;
    unsigned step;
} Maker;

/* The GBA entry for SNES tile number t (10 bits) with the entry's palette and flips; sets
   `blank` when its tile shows nothing. */
static uint16_t gba_entry(const Maker* k, unsigned t, unsigned entry, bool* blank) {
    const MapSource* s = k->source;
    unsigned palette = entry >> 10 & 7, kind = s->kind, bank = palette;
    if (kind == KIND_2BPP || kind == KIND_HIRES_2BPP) {
        /* Four 2bpp palettes share one 16-colour GBA bank, so the low palette bits pick a variant
           of the tile and the high bit picks the bank. In mode 0, BG3 (bankBase 4) with palette 6
           takes variant 2 and bank 5. */
        kind += palette & 3;
        bank = s->bankBase + (palette >> 2);
    } else if (kind == KIND_8BPP) {
        bank = 0;
    }
    if (kind >= KIND_HIRES_2BPP && (entry & 0x4000)) kind += KIND_HIRES_EVEN;
    uint32_t address = (s->charBase + t * k->step) & 0xFFFF;
    unsigned unit = cache_tile(k->cache, k->vram, k->pool, address, kind);
    *blank = cache_blank(k->cache, unit);
    /* Units count 32-byte tiles, while an 8bpp entry counts 64-byte ones. */
    unsigned index = kind == KIND_8BPP ? unit >> 1 : unit;
    return (uint16_t)(index | (entry >> 14 & 3) << 10 | bank << 12);
}

static inline unsigned get_class(const LayerMap* m, unsigned i) {
    return m->classes[i >> 2] >> ((i & 3) * 2) & 3;
}

/* The old class leaves the counts before the new one enters, so remaking an entry never counts it
   twice. Blank entries count in neither. */
static void set_class(LayerMap* m, unsigned i, unsigned c) {
    unsigned old = get_class(m, i);
    if (!(old & 2)) {
        if (old & 1)
            m->counts.high--;
        else
            m->counts.low--;
    }
    if (!(c & 2)) {
        if (c & 1)
            m->counts.high++;
        else
            m->counts.low++;
    }
    unsigned shift = (i & 3) * 2;
    m->classes[i >> 2] = (uint8_t)((m->classes[i >> 2] & ~(3u << shift)) | c << shift);
}

/* GBA map index of column x, row y (in 8-pixel tiles) of a 64 x 64 map. */
static inline unsigned big_index(unsigned x, unsigned y) {
    /* The four 32 x 32 screens lie one after another: x 33, y 2 gives 1024 + 64 + 1 = 1089. */
    return ((x >> 5) + 2 * (y >> 5)) * 1024 + (y & 31) * 32 + (x & 31);
}

/* Makes SNES entry i (the index within the map, in screens of 32 x 32). */
static void make_entry(LayerMap* m, const Maker* k, unsigned i, unsigned entry, uint16_t* gbaMap,
                       uint16_t* copy) {
    const MapSource* s = k->source;
    bool high = entry >> 13 & 1;
    if (!s->big) {
        bool blank;
        uint16_t g = gba_entry(k, entry & 0x3FF, entry, &blank);
        gbaMap[i] = g;
        if (copy) copy[i] = high ? g : 0;
        set_class(m, i, high | blank << 1);
        return;
    }
    /* The entry's column and row in the SNES map; the first 32 x 32 show. */
    unsigned screen = i >> 10, x = i & 31, y = i >> 5 & 31;
    /* One screen of 16-pixel tiles already fills the 64 x 64 GBA map. */
    if (screen != 0) return;
    bool hflip = entry >> 14 & 1, vflip = entry >> 15 & 1, allBlank = true;
    for (unsigned dy = 0; dy < 2; dy++) {
        for (unsigned dx = 0; dx < 2; dx++) {
            bool blank;
            unsigned t = ((entry & 0x3FF) + dx + 16 * dy) & 0x3FF;
            uint16_t g = gba_entry(k, t, entry, &blank);
            allBlank = allBlank && blank;
            /* A flip must swap the quarters as well as the pixels within each: with hflip, the
               left tile lands at column 2x + 1. */
            unsigned at = big_index(2 * x + (hflip ? 1 - dx : dx), 2 * y + (vflip ? 1 - dy : dy));
            gbaMap[at] = g;
            if (copy) copy[at] = high ? g : 0;
        }
    }
    set_class(m, i, high | allBlank << 1);
}

bool maps_update(LayerMap* m, const MapSource* source, bool all, const uint32_t* dirty, const uint8_t* vram,
                 TileCache* cache, uint32_t* pool, uint16_t* gbaMap, uint16_t* copy) {
    if (!m->valid || !same_source(&m->source, source)) all = true;
    /* A null `dirty` means nothing changed, unless a full remake is due. */
    if (!all && !dirty) return !cache->full;
    if (all) {
        m->source = *source;
        m->valid = true;
        m->counts.low = m->counts.high = 0;
        /* Every entry blank until made, so that the counts start from nothing. */
        for (unsigned i = 0; i < MAP_WORDS / 4; i++)
            m->classes[i] = 0xAA;
        if (source->big)
            for (unsigned i = 0; i < MAP_WORDS; i++)
                gbaMap[i] = 0;
    }
    Maker k = {source, vram, cache, pool, tile_bytes(source->kind)};
    unsigned screens = source->size == 0 ? 1 : source->size == 3 ? 4 : 2;
    unsigned blocks = screens * 128; /* 16-byte blocks, 8 entries each */
    unsigned firstBlock = source->mapBase >> 4;
    for (unsigned b = 0; b < blocks; b++) {
        /* Maps wrap at the end of VRAM: from base 0xF800 the second screen starts at block 0. */
        unsigned block = (firstBlock + b) & 4095;
        if (!all) {
            /* 32 blocks share a word of the bitmap: skip them at once when none changed. */
            if (!(block & 31) && !dirty[block >> 5] && b + 31 < blocks) {
                /* The loop's own increment adds the 32nd. */
                b += 31;
                continue;
            }
            if (!(dirty[block >> 5] >> (block & 31) & 1)) continue;
        }
        const uint8_t* src = vram + block * 16;
        for (unsigned e = 0; e < 8; e++)
            make_entry(m, &k, b * 8 + e, (unsigned)(src[2 * e] | src[2 * e + 1] << 8), gbaMap, copy);
    }
    /* False tells the caller that the cache ran full, even though the map was walked to its end. */
    return !cache->full;
}

void maps_make_copy(const LayerMap* m, const uint16_t* gbaMap, uint16_t* copy) {
    if (!m->source.big) {
        /* Entries never made still hold the blank, low class from the reset, so they copy as 0. */
        for (unsigned i = 0; i < MAP_WORDS; i++)
            copy[i] = (get_class(m, i) & 1) ? gbaMap[i] : 0;
        return;
    }
    for (unsigned i = 0; i < MAP_WORDS; i++) {
        /* Undoes big_index, then halves: 1089 gives x 33, y 2, thus SNES entry 48, whose class its
           four GBA tiles share. */
        unsigned x = (i & 31) + (i >> 10 & 1) * 32, y = (i >> 5 & 31) + (i >> 11) * 32;
        unsigned snes = (y >> 1) * 32 + (x >> 1);
        copy[i] = (get_class(m, snes) & 1) ? gbaMap[i] : 0;
    }
}
