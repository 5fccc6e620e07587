/*
 * Finds or makes converted background tiles in the shared pool, through an open-addressed hash
 * table from tile key to pool unit. A lookup that misses takes the next free unit, converts the
 * tile there and notes its VRAM blocks and its kind. A refresh uses those notes to pick the tiles
 * to convert again, in place. Entries are not removed singly: the table, the notes and the unit
 * counter start again together in cache_clear, which has to run before the first lookup.
 */
#include "tile_cache.h"

#include "tiles.h"

void cache_clear(TileCache* c) {
    for (unsigned i = 0; i < CACHE_SLOTS; i++)
        c->slots[i] = CACHE_EMPTY;
    for (unsigned i = 0; i < 128; i++)
        c->used[i] = 0;
    for (unsigned i = 0; i < POOL_UNITS / 8; i++)
        c->blank[i] = 0;
    c->blank[0] = 3; /* units 0 and 1: the blank 4bpp and 8bpp tile */
    c->next = 2;
    c->kinds = 0;
    c->full = false;
}

static inline unsigned hash(uint32_t key) {
    /* The product's top 11 bits index the 2048 slots, so the 11 must change along with
       CACHE_SLOTS. */
    return (key * 2654435761u) >> (32 - 11);
}

/* Where a tile of `kind` starting at block `block` reads from: its blocks, as a count. */
/* A hi-res kind as the odd-column one, with whether it is the even-column one. */
static unsigned hires_base(unsigned kind, bool* even) {
    *even = kind > KIND_HIRES_4BPP;
    return *even ? kind - KIND_HIRES_EVEN : kind;
}

static unsigned kind_blocks(unsigned kind) {
    bool even;
    if (kind >= KIND_HIRES_2BPP) kind = hires_base(kind, &even);
    switch (kind) {
    case KIND_4BPP:
        return 2;
    case KIND_8BPP:
        return 4;
    case KIND_HIRES_4BPP:
        return 4; /* two 4bpp tiles side by side */
    default:
        return kind >= KIND_HIRES_2BPP ? 2 : 1;
    }
}

static uint32_t make(const uint8_t* vram, uint32_t* dst, uint32_t address, unsigned kind) {
    const uint8_t* src = vram + address;
    if (kind < KIND_4BPP) return tile_2bpp(src, dst, kind);
    if (kind == KIND_4BPP) return tile_4bpp(src, dst);
    if (kind == KIND_8BPP) return tile_8bpp(src, dst);
    bool even;
    kind = hires_base(kind, &even);
    unsigned bpp = kind == KIND_HIRES_4BPP ? 4 : 2;
    /* The right half wraps at 64 KiB: a 2bpp pair at 0xFFF0 takes it from 0x0000. */
    uint32_t right = (address + bpp * 8) & 0xFFFF;
    return tile_hires(src, vram + right, bpp, kind == KIND_HIRES_4BPP ? 0 : kind - KIND_HIRES_2BPP, even,
                      dst);
}

static void set_blank(TileCache* c, unsigned unit, bool blank) {
    if (blank)
        c->blank[unit >> 3] |= (uint8_t)(1u << (unit & 7));
    else
        c->blank[unit >> 3] &= (uint8_t) ~(1u << (unit & 7));
}

unsigned cache_tile(TileCache* c, const uint8_t* vram, uint32_t* pool, uint32_t address, unsigned kind) {
    /* Block in bits 0-11, kind in bits 12-15: a 4bpp tile at 0x2040 has key 0x4204. The low four
       address bits are lost, so tiles must start on a 16-byte boundary for remake to read the same
       bytes. */
    uint32_t key = (address >> 4) | kind << 12;
    unsigned i = hash(key);
    /* The probe ends because at most 1022 units are handed out, which leaves over half the slots
       empty. */
    for (;; i = (i + 1) & (CACHE_SLOTS - 1)) {
        uint32_t slot = c->slots[i];
        if (slot == CACHE_EMPTY) break;
        if (slot >> 16 == key) return slot & 0xFFFF;
    }
    unsigned size = kind == KIND_8BPP ? 2 : 1;
    /* Rounds up to an even unit for 8bpp: with next at 5 the tile gets units 6 and 7, and 5 stays
       unused. */
    unsigned unit = (c->next + size - 1) & ~(size - 1);
    if (unit + size > POOL_UNITS) {
        /* Nothing is entered in the table, so unit 0 is not remembered as this tile's. */
        c->full = true;
        return 0;
    }
    c->next = (uint16_t)(unit + size);
    c->slots[i] = key << 16 | unit;
    c->kinds |= (uint16_t)(1u << kind);
    uint32_t any = make(vram, pool + unit * 8, address, kind);
    set_blank(c, unit, !any);
    unsigned block = address >> 4, blocks = kind_blocks(kind);
    for (unsigned b = 0; b < blocks; b++, block = (block + 1) & 4095)
        c->used[block >> 5] |= 1u << (block & 31);
    return unit;
}

/* Remakes the cached tile of `kind` starting at block `block`, if there is one. */
static void remake(TileCache* c, const uint8_t* vram, uint32_t* pool, unsigned block, unsigned kind) {
    uint32_t key = block | kind << 12;
    for (unsigned i = hash(key);; i = (i + 1) & (CACHE_SLOTS - 1)) {
        uint32_t slot = c->slots[i];
        if (slot == CACHE_EMPTY) return;
        if (slot >> 16 == key) {
            unsigned unit = slot & 0xFFFF;
            /* The unit stays the same, so map entries that name it remain valid; only its pixels
               and blank bit change. */
            set_blank(c, unit, !make(vram, pool + unit * 8, block << 4, kind));
            return;
        }
    }
}

void cache_refresh(TileCache* c, const uint8_t* vram, uint32_t* pool, const uint32_t* dirty) {
    unsigned last[KIND_COUNT]; /* the start remade last, so that a tile of two dirty blocks is made once */
    for (unsigned kind = 0; kind < KIND_COUNT; kind++)
        last[kind] = 0xFFFF;
    for (unsigned w = 0; w < 128; w++) {
        uint32_t bits = dirty[w] & c->used[w];
        while (bits) {
            unsigned b = w * 32 + (unsigned)__builtin_ctz(bits);
            bits &= bits - 1;
            for (unsigned kind = 0; kind < KIND_COUNT; kind++) {
                if (!(c->kinds >> kind & 1)) continue;
                /* The blocks where a tile of this kind holding block b can start. */
                unsigned first, second, base = kind;
                bool even;
                if (kind >= KIND_HIRES_2BPP) base = hires_base(kind, &even);
                if (base < KIND_4BPP)
                    first = second = b;
                else if (base == KIND_4BPP)
                    first = second = b & ~1u;
                else if (base == KIND_8BPP)
                    first = second = b & ~3u;
                else if (base < KIND_HIRES_4BPP)
                    first = b, second = b - 1;
                else
                    first = b & ~1u, second = (b & ~1u) - 2;
                /* A hi-res pair may hold the block in either half, hence two starts: block 7 gives
                   7 and 6 for 2bpp, 6 and 4 for 4bpp. For block 0 the second start goes below zero
                   and wraps to the end of VRAM. */
                first &= 4095;
                second &= 4095;
                if (first != last[kind]) remake(c, vram, pool, first, kind);
                if (second != first) remake(c, vram, pool, second, kind);
                last[kind] = second;
            }
        }
    }
}
