/* Where hot code and data live on the GBA: IWRAM (32 KiB, no wait states, 32-bit bus) for the
   code and tables that run most, EWRAM (256 KiB) for large state; the rest is Thumb code in the
   cartridge. On the host the markers do nothing, so the same sources build there unchanged. */
#ifndef FALDRANE_PLACEMENT_H
#define FALDRANE_PLACEMENT_H

#if defined(__arm__) && !defined(__linux__)
/* Compiled as ARM code: IWRAM has a 32-bit bus, where ARM code runs faster than Thumb. */
#define IWRAM_CODE __attribute__((section(".iwram"), long_call, target("arm")))
#define IWRAM_DATA __attribute__((section(".iwram.data")))
#define EWRAM_BSS __attribute__((section(".ewram.bss")))
/* The two EWRAM overlays: the menu's buffers and the running game's share one address range
   behind EWRAM_BSS (gba/platform/gba.ld), so whichever runs has most of the 256 KiB. What one
   leaves there is gone when the other runs: each sets up its overlay afresh when it starts. */
#define MENU_EWRAM __attribute__((section(".ewram.menu")))
#define GAME_EWRAM __attribute__((section(".ewram.game")))
#else
#define IWRAM_CODE
#define IWRAM_DATA
#define EWRAM_BSS
#define MENU_EWRAM
#define GAME_EWRAM
#endif

#endif
