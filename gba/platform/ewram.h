/* The two EWRAM overlays: the menu's buffers and the running game's share one address range
   behind EWRAM_BSS (gba/platform/gba.ld), so whichever runs has most of the 256 KiB. What one
   leaves there is gone when the other runs: each sets up its overlay afresh when it starts. */
#ifndef FALDRANE_PLATFORM_EWRAM_H
#define FALDRANE_PLATFORM_EWRAM_H

#define MENU_EWRAM __attribute__((section(".ewram.menu")))
#define GAME_EWRAM __attribute__((section(".ewram.game")))

#endif
