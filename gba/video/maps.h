/* SNES background maps as GBA maps. Each SNES layer n has its GBA map in screen blocks
   MAP_BLOCK(n) to MAP_BLOCK(n) + 3 (8 KiB, the largest map); a layer split over two backgrounds
   keeps its copy with only the H tiles in the blocks of a layer the mode does not show.

   The map sizes are the GBA's: 32 x 32, 64 x 32, 32 x 64 and 64 x 64 entries in screens of
   32 x 32 in the same order, so an entry keeps its index. Tiles of 16 x 16 pixels take four GBA
   entries each; the GBA's largest map then holds 32 x 32 of them, and a larger SNES map shows its
   first 32 x 32 entries repeated. */
#ifndef FALDRANE_VIDEO_MAPS_H
#define FALDRANE_VIDEO_MAPS_H

#include "layers.h"
#include "snes/snes.h"
#include "tile_cache.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MAP_BLOCK(n) (16 + 4 * (n))
#define MAP_WORDS 4096 /* halfwords of one layer's 8 KiB */

/* What a layer's map is made from; any change makes it again. */
typedef struct {
    uint16_t mapBase;  /* SNES VRAM byte address of the map */
    uint16_t charBase; /* of tile 0 */
    uint8_t size;      /* $2107-$210A bits 0-1 */
    uint8_t kind;      /* KIND_2BPP, KIND_4BPP, KIND_8BPP, KIND_HIRES_2BPP or KIND_HIRES_4BPP */
    uint8_t bankBase;  /* the GBA bank of 2bpp palette 0: mode 0 gives each layer its own colours */
    bool big;          /* 16 x 16 tiles */
} MapSource;

typedef struct {
    MapSource source;
    bool valid;        /* the GBA map shows `source` */
    uint8_t copyBlock; /* the copy's screen block, 0 for none */
    LayerCounts counts;
    uint8_t classes[MAP_WORDS / 4]; /* per SNES entry, 2 bits: bit 0 priority, bit 1 blank */
} LayerMap;

/* The map source of layer n (0-3) in the PPU's current mode. */
void maps_source(const SnesPpu* p, unsigned n, MapSource* out);

/* Brings layer n's GBA map (at `gbaMap`, MAP_WORDS halfwords) up to date with SNES VRAM: all of
   it when the source changed or `all` is set, else the entries in blocks with a bit in `dirty`.
   Tiles come from the cache into `pool`. With `copy` (NULL for none) the copy follows. Returns
   false when the cache ran out of room (the caller starts it afresh and makes every map again). */
bool maps_update(LayerMap* m, const MapSource* source, bool all, const uint32_t* dirty, const uint8_t* vram,
                 TileCache* cache, uint32_t* pool, uint16_t* gbaMap, uint16_t* copy);

/* Makes the copy of H tiles anew from the layer's GBA map. */
void maps_make_copy(const LayerMap* m, const uint16_t* gbaMap, uint16_t* copy);

/* BGxCNT's screen size bits for a source. */
static inline uint16_t maps_screen_size(const MapSource* s) {
    return (uint16_t)((s->big ? 3 : s->size) << 14);
}

#ifdef __cplusplus
}
#endif

#endif
