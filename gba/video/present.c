/* The vertical blank on the GBA: the newest frame's registers, palettes and sprites, and the
   horizontal-blank DMA that replays its per-line tables. */
#include "video.h"

#include "placement.h"
#include "platform/system.h"
#include "platform/video.h"

/* The display registers by offset from 0x04000000. */
#define IO(offset) VIDEO_REGISTERS[(offset) / 2]

static void write_registers(const VideoRegisters* r) {
    IO(0x00) = r->dispcnt;
    for (unsigned i = 0; i < 4; i++)
        IO(0x08 + 2 * i) = r->bgcnt[i];
    for (unsigned i = 0; i < 8; i++)
        IO(0x10 + 2 * i) = r->scroll[i];
    IO(0x20) = (uint16_t)r->bg2.pa;
    IO(0x22) = (uint16_t)r->bg2.pb;
    IO(0x24) = (uint16_t)r->bg2.pc;
    IO(0x26) = (uint16_t)r->bg2.pd;
    IO(0x28) = (uint16_t)r->bg2.x;
    IO(0x2A) = (uint16_t)((uint32_t)r->bg2.x >> 16);
    IO(0x2C) = (uint16_t)r->bg2.y;
    IO(0x2E) = (uint16_t)((uint32_t)r->bg2.y >> 16);
    IO(0x40) = r->win0h;
    IO(0x42) = r->win1h;
    IO(0x44) = r->win0v;
    IO(0x46) = r->win1v;
    IO(0x48) = r->winin;
    IO(0x4A) = r->winout;
    IO(0x4C) = r->mosaic;
    IO(0x50) = r->bldcnt;
    IO(0x52) = r->bldalpha;
    IO(0x54) = r->bldy;
}

void video_vblank(Video* v) {
    if (v->ready >= 0) {
        v->front = (uint8_t)v->ready;
        v->ready = -1;
    }
    const VideoFrame* f = &v->frames[v->front];
    for (unsigned channel = 0; channel < 3; channel++)
        dma_stop(channel);
    write_registers(&f->regs);
    /* A frame new to the screen brings its palettes and sprites; the per-line tables start again
       every frame. */
    if (v->presented != (int8_t)v->front) {
        dma_copy_words(VIDEO_BG_PALETTE, f->bgPalette, 128);
        dma_copy_words(VIDEO_OBJ_PALETTE, f->objPalette, 64);
        dma_copy_words(VIDEO_OAM, f->oam, 256);
        v->presented = (int8_t)v->front;
    }
    /* Line 0 has the registers above; entry g + 1 goes in at the end of line g. */
    if (f->lines & LINES_SCROLL) dma_hblank(0, f->a.scroll[1], &IO(0x10), 4, 0);
    if (f->lines & LINES_AFFINE) dma_hblank(0, &f->a.affine[1], &IO(0x20), 4, 0);
    if (f->lines & LINES_WINDOWS) dma_hblank(1, &f->windows[1], &IO(0x40), 1, 0);
    if (f->lines & LINES_COLOUR) dma_hblank(2, &f->colour[1], VIDEO_BG_PALETTE + f->colourIndex, 1, 1);
    v->shown = f->number;
}
