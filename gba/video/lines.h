/* The per-line tables (lines.c) as video.c uses them. */
#ifndef FALDRANE_VIDEO_LINES_H
#define FALDRANE_VIDEO_LINES_H

#include "video.h"
#include "view.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The GBA line (0 to 160) that shows SNES screen line `line`, or -1. */
int lines_gba_line(const Video* v, unsigned line);
/* The SNES screen line GBA line g shows. */
static inline int lines_snes_line(const Video* v, int g) {
    return v->squeeze ? view_squeezed_line(g) : v->top + g;
}
/* GBA line g's eight scroll registers from the raw SNES ones (BG1-4 HOFS, then VOFS). */
void lines_scroll_entry(const Video* v, const LayerPlan* plan, const uint16_t* raw, int g, uint16_t* out);
/* Fills every running table to its end. */
void lines_finish(Video* v);

#ifdef __cplusplus
}
#endif

#endif
