/* Which GBA background shows which SNES layer, and at which of the GBA's four priorities.

   Each SNES mode stacks its layers and the four sprite priorities in a fixed order, where a
   layer's tiles with the priority bit set (H) sit higher than those without (L); mode 1, for
   example, from the front: sprites 3, BG1 H, BG2 H, sprites 2, BG1 L, BG2 L, sprites 1, BG3 H,
   sprites 0, BG3 L (with $2105 bit 3, BG3 H in front of everything). The GBA stacks each
   priority's sprites in front of that priority's backgrounds, and backgrounds of one priority by
   their number. So walking the SNES order from the front, each sprite priority that follows a
   background opens the next GBA priority, and the backgrounds take GBA numbers in the order met:
   every mode fits in four GBA priorities.

   A layer with both kinds of tiles needs two GBA backgrounds: the lower shows all its tiles, the
   higher a copy of its map with only the H tiles. Where backgrounds remain, the layers most
   mixed get that split; any other layer shows whole at the place of its more numerous kind. */
#ifndef FALDRANE_VIDEO_LAYERS_H
#define FALDRANE_VIDEO_LAYERS_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LAYER_NONE 0xFF

/* How many tiles of a layer's map carry each priority, blank tiles left out. */
typedef struct {
    uint16_t low, high;
} LayerCounts;

typedef struct {
    uint8_t mode;  /* $2105 bits 0-2 */
    bool bg3Front; /* $2105 bit 3: mode 1's BG3 H in front of everything */
    uint8_t shown; /* the SNES layers (bit n: BG n+1) to show */
    LayerCounts counts[4];
} LayerInput;

typedef struct {
    uint8_t layer[4];       /* per GBA background: the SNES layer it shows, or LAYER_NONE */
    bool copy[4];           /* it shows the layer's copy with only the H tiles */
    uint8_t priority[4];    /* its GBA priority */
    uint8_t objPriority[4]; /* the GBA priority of each SNES sprite priority */
    uint8_t split;          /* the SNES layers shown on two backgrounds, a bit each */
    uint8_t count;          /* backgrounds used, from 0 up (mode 7: its layer on background 2) */
} LayerPlan;

void layers_plan(const LayerInput* in, LayerPlan* plan);
/* The SNES layers a mode has (bit n: BG n+1); mode 7's second layer is left out. */
uint8_t layers_of_mode(unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
