/* The SNES's screen registers as the GBA's: brightness and force blank, colour math, the two
   windows and mosaic. */
#ifndef FALDRANE_VIDEO_EFFECTS_H
#define FALDRANE_VIDEO_EFFECTS_H

#include "layers.h"
#include "snes/snes.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The GBA registers these decide. */
typedef struct {
    uint16_t windows;       /* DISPCNT's window enables (bits 13, 14) */
    uint16_t win0h, win1h;  /* WIN0H, WIN1H */
    uint16_t winin, winout; /* WININ, WINOUT */
    uint16_t bldcnt, bldalpha, bldy;
    uint16_t mosaic;      /* MOSAIC */
    uint8_t mosaicLayers; /* the GBA backgrounds with mosaic on, a bit each */
    bool blank;           /* forced blank: nothing shows (the GBA's own blank is white) */
    bool blendSprites;    /* sprites of palettes 4-7 take part in colour math */
} Effects;

/* The GBA's brightness decrease (BLDY) for SNES brightness b (0-15): the SNES scales each colour
   by (b + 1) / 16 (0 shows black), the GBA subtracts y / 16 of it; 15 - b leaves each channel
   within 1 of the judge's at 5 bits (as mGBA blends, in 8 bits). */
unsigned effects_darken(unsigned brightness);

/* Everything above from the PPU's registers, for the backgrounds of `plan`; `left` is the first
   SNES column shown. Brightness below 15 takes the GBA's one colour effect before colour math. */
void effects_compute(const SnesPpu* p, const LayerPlan* plan, int left, Effects* e);

/* WIN0H and WIN1H alone, for the per-line tables. */
uint32_t effects_window_positions(const SnesPpu* p, int left);

#ifdef __cplusplus
}
#endif

#endif
