/*
 * Writes the display, background 0 and blending registers for code outside platform/.
 */
#include "video.h"

#include "hardware.h"

void video_display(uint16_t control) {
    REG_DISPCNT = control;
}

void video_bg0(uint16_t control) {
    REG_BG0CNT = control;
}

void video_blend(uint16_t control, uint16_t alpha) {
    REG_BLDCNT = control;
    REG_BLDALPHA = alpha;
}
