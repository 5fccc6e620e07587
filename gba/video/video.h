/* The SNES picture on the GBA's video hardware. Once a SNES frame has run, video_end_frame turns
   the machine's picture state into GBA tiles, maps and sprite tiles (written straight into video
   memory, and only what changed) and into a frame of registers, palettes, sprites and per-line
   tables; at the next vertical blank video_vblank puts that frame on the screen, where horizontal-
   blank DMA replays the lines whose registers changed within the SNES frame.

   GBA background memory: tiles in the first 32 KiB (the tile cache, tile_cache.h), maps in the
   last 32 KiB (maps.h); in mode 7 the mode 7 tiles in the first 16 KiB and its map in the next.
   Sprite memory: the SNES's two name tables (sprites.h). Palettes: background colours 0-255 are
   CGRAM's 0-255, sprite colours 0-127 CGRAM's 128-255. */
#ifndef FALDRANE_VIDEO_VIDEO_H
#define FALDRANE_VIDEO_VIDEO_H

#include "effects.h"
#include "faldrane_image.h"
#include "layers.h"
#include "maps.h"
#include "mode7.h"
#include "sprites.h"
#include "snes/snes.h"
#include "tile_cache.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VIDEO_LINES 161 /* the DMA reads one entry past the last line */

/* Which per-line tables a frame runs, a bit each. */
enum { LINES_SCROLL = 1, LINES_AFFINE = 2, LINES_WINDOWS = 4, LINES_COLOUR = 8 };

/* The GBA display registers a frame sets, as at its first line. */
typedef struct {
    uint16_t dispcnt;
    uint16_t bgcnt[4];
    uint16_t scroll[8]; /* BG0HOFS, BG0VOFS, ... BG3VOFS */
    Affine bg2;
    uint16_t win0h, win1h, win0v, win1v, winin, winout, mosaic;
    uint16_t bldcnt, bldalpha, bldy;
} VideoRegisters;

/* One frame ready for the screen. */
typedef struct {
    VideoRegisters regs;
    uint32_t bgPalette[128]; /* two colours a word, as the palettes take them */
    uint32_t objPalette[64];
    uint32_t oam[128 * 2];               /* the GBA's sprite attributes, four half-words a sprite */
    uint32_t number;                     /* the SNES frame it shows, counted from 0 */
    uint32_t oamVersion, paletteVersion; /* of the sprites and palettes it holds (Video's) */
    uint8_t lines;                       /* LINES_ bits */
    uint8_t colourIndex;                 /* the background colour LINES_COLOUR sets */
    union {
        uint16_t scroll[VIDEO_LINES][8];
        Affine affine[VIDEO_LINES];
        int16_t mode7[VIDEO_LINES][8]; /* while the frame runs: a, b, c, d, x, y, hofs, vofs */
    } a;
    uint32_t windows[VIDEO_LINES]; /* WIN0H | WIN1H << 16 */
    uint16_t colour[VIDEO_LINES];
} VideoFrame;

/* GBA memory the conversions write: 64 KiB of background memory and 32 KiB of sprite tiles. */
typedef struct {
    uint32_t* bg;
    uint32_t* obj;
} VideoMemory;

typedef struct {
    const GameHeader* game;
    VideoMemory memory;
    int left;      /* the first SNES column shown */
    bool squeeze;  /* all 224 lines in 160 */
    bool skipping; /* this frame runs without being drawn (MORE_FRAME_SKIP) */

    TileCache cache;
    LayerMap maps[4];
    LayerPlan plan;       /* the plan of the frame being made */
    uint8_t copyBlock[4]; /* per SNES layer: the screen block of its copy, 0 for none */
    bool mode7;           /* background memory holds mode 7 */
    uint8_t objBase;      /* $2101's name base and gap the sprite tiles were made for */
    bool objValid;
    uint32_t oam[128 * 2]; /* the sprites made last, as a frame takes them */
    SpriteView spriteView; /* and what they were made for */
    uint16_t spriteFirst;
    uint8_t spriteObsel;
    bool spritesValid;
    int8_t presented;        /* the frame whose palettes and sprites the hardware holds, or -1 */
    uint32_t oamVersion;     /* counts the sprites made */
    uint32_t paletteVersion; /* counts the changes of the palettes (CGRAM at the first line shown) */
    bool cgramWritten;       /* CGRAM written since the last first line */
    VideoRegisters image;    /* the GBA registers made last, and what for */
    bool imageBlendSprites;
    SnesPpu imageRegs;
    LayerPlan imagePlan;
    int imageTop;
    bool imageValid;

    /* The frame being run. */
    int top;              /* the first SNES line shown */
    bool baseline;        /* the first line shown has been reached */
    SnesPpu regs;         /* the PPU's registers at that line */
    uint32_t cgram[128];  /* and CGRAM, colours 2i and 2i + 1 in word i */
    uint32_t recorded[6]; /* the GBA lines whose registers were written, a bit each */
    uint32_t coloured[6]; /* and those whose followed colour was */
    uint8_t lines;        /* the tables running this frame */
    int16_t colourIndex;  /* the colour followed per line, -1 before the first change */

    /* Three frames: one on the screen, one ready for the next vertical blank, one being filled,
       so that a machine slower than the GBA still shows every frame and a faster one the newest. */
    VideoFrame frames[3];
    uint8_t back;            /* the frame the CPU fills */
    volatile uint8_t front;  /* the frame on the screen */
    volatile int8_t ready;   /* the frame waiting for the vertical blank, or -1 */
    volatile uint32_t shown; /* the SNES frame on the screen */
    uint32_t number;         /* SNES frames run to their end */
} Video;

/* Sets up the picture for a game just powered on (hooks the machine's line hook). */
void video_start(Video* v, Snes* s, const GameHeader* game, const VideoMemory* memory);
/* Before each SNES frame: places the window (the autoscroll reads work RAM now). */
void video_begin_frame(Video* v, Snes* s);
/* After it: converts and prepares the frame for video_vblank. */
void video_end_frame(Video* v, Snes* s);
/* The machine's line hook: captures the registers that change within the frame (lines.c). */
void video_line(Snes* s, unsigned line, void* ctx);

/* In the vertical blank, on the GBA: shows the newest frame prepared (present.c). */
void video_vblank(Video* v);

#ifdef __cplusplus
}
#endif

#endif
