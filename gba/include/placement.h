/* Where hot code and data live on the GBA: IWRAM (32 KiB, no wait states, 32-bit bus) for the
   code and tables that run most, EWRAM (256 KiB) for large state. On the host the markers do
   nothing, so the same sources build there unchanged, and so they do in a GBA source compiled with
   FALDRANE_ROM_PLACEMENT: one too large for IWRAM, kept in the cartridge as Thumb code. */
#ifndef FALDRANE_PLACEMENT_H
#define FALDRANE_PLACEMENT_H

#if defined(__arm__) && !defined(__linux__) && !defined(FALDRANE_ROM_PLACEMENT)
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
