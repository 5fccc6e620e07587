/* The GBA tiles of the SNES background tiles that the shown maps use, made when a map entry first
   needs one and remade when its SNES bytes change.

   The backgrounds share one pool of GBA tile memory: POOL_UNITS units of 32 bytes (a 4bpp tile;
   an 8bpp tile takes two, at an even unit), from the start of background tile memory. Unit 0 is
   blank. Units are handed out in turn; when the pool is full it starts afresh and every shown map
   is made again, once a frame at most (beyond that, tiles show blank).

   A cached tile is known by the 16-byte block of SNES VRAM where it starts and its kind: the bits
   per pixel, the variant of a 2bpp tile (which quarter of a 16-colour bank its colours take) and
   whether it is a hi-res pair. */
#ifndef FALDRANE_VIDEO_TILE_CACHE_H
#define FALDRANE_VIDEO_TILE_CACHE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define POOL_UNITS 1024
#define CACHE_SLOTS 2048 /* the hash table: twice the units, so probes stay short */

/* Kinds 0-3: 2bpp in variant 0-3; 4: 4bpp; 5: 8bpp; 6-9: hi-res 2bpp pairs in variant 0-3;
   10: hi-res 4bpp pairs; 11-15: the same hi-res pairs by their even columns (flipped entries). */
enum {
    KIND_2BPP = 0,
    KIND_4BPP = 4,
    KIND_8BPP = 5,
    KIND_HIRES_2BPP = 6,
    KIND_HIRES_4BPP = 10,
    KIND_HIRES_EVEN = 5, /* added to a hi-res kind */
    KIND_COUNT = 16
};

typedef struct {
    uint32_t slots[CACHE_SLOTS];   /* key << 16 | unit, or CACHE_EMPTY */
    uint32_t used[128];            /* the SNES blocks some cached tile is made from, a bit each */
    uint8_t blank[POOL_UNITS / 8]; /* the units whose tile has no pixel set */
    uint16_t next;                 /* the next free unit */
    uint16_t kinds;                /* the kinds made since the pool last started afresh, a bit each */
    bool full;                     /* a tile found no room */
} TileCache;

#define CACHE_EMPTY 0xFFFFFFFFu

void cache_clear(TileCache* c);

/* The unit of the tile of `kind` that starts at SNES VRAM byte `address`, made now if it is not
   cached (from `vram` into `pool`, the GBA's tile memory); 0 with `full` set when there is no
   room. */
unsigned cache_tile(TileCache* c, const uint8_t* vram, uint32_t* pool, uint32_t address, unsigned kind);

static inline bool cache_blank(const TileCache* c, unsigned unit) {
    return c->blank[unit >> 3] >> (unit & 7) & 1;
}

/* Remakes every cached tile made from a block that has a bit in `dirty`. */
void cache_refresh(TileCache* c, const uint8_t* vram, uint32_t* pool, const uint32_t* dirty);

#ifdef __cplusplus
}
#endif

#endif
