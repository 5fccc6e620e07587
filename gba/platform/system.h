/* The GBA's system services: start-up settings, the vertical blank, keys, DMA and the BIOS calls
   the program uses. */
#ifndef FALDRANE_PLATFORM_SYSTEM_H
#define FALDRANE_PLATFORM_SYSTEM_H

#include <stdint.h>

/* Cartridge ROM at its fastest settings. Called first. */
void system_init(void);

/* The vertical blank interrupt on. */
void vblank_irq_on(void);
/* Waits for the next vertical blank (the BIOS's VBlankIntrWait; the CPU sleeps meanwhile). */
void vblank_wait(void);
/* Vertical blanks since start-up, counted by the interrupt handler once it is on. */
extern volatile uint32_t vblank_count;

/* Keys as bits, 1 = held. */
#define KEY_A (1 << 0)
#define KEY_B (1 << 1)
#define KEY_SELECT (1 << 2)
#define KEY_START (1 << 3)
#define KEY_RIGHT (1 << 4)
#define KEY_LEFT (1 << 5)
#define KEY_UP (1 << 6)
#define KEY_DOWN (1 << 7)
#define KEY_R (1 << 8)
#define KEY_L (1 << 9)
uint32_t keys_held(void);

/* Runs `hook` at each vertical blank, from the interrupt, on the program's stack with interrupts
   off (NULL: none). */
void vblank_hook_set(void (*hook)(void));

/* Horizontal-blank DMA on channel 0-2: at the end of each drawn line, `count` 32-bit words (16-bit
   halves with `halves`) from `src` onwards go to the same place at `dst`. Runs until stopped. */
void dma_hblank(unsigned channel, const void* src, volatile void* dst, uint32_t count, int halves);
void dma_stop(unsigned channel);

/* Copies `words` 32-bit words by DMA 3; the CPU waits until it is done. */
void dma_copy_words(volatile void* dst, const void* src, uint32_t words);

/* Unpacks a BIOS LZ77 stream into work RAM, byte by byte (every valid stream, distance 1 too). */
void lz77_unpack(const void* src, void* dst);

#endif
