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
#else
#define IWRAM_CODE
#define IWRAM_DATA
#define EWRAM_BSS
#endif

#endif
