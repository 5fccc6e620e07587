/*
 * Wraps the interrupt, key, DMA and BIOS services of the hardware for the rest of the program. The
 * hook set here is run by irq_handler, so it takes effect only once vblank_irq_on has been called.
 */
#include "system.h"

#include "hardware.h"

extern void irq_handler(void);

volatile uint32_t vblank_count;
void (*volatile vblank_hook)(void); /* called by irq_handler */

void system_init(void) {
    REG_WAITCNT = 0x4317; /* cartridge ROM at 3 and 1 wait states, with the prefetch buffer */
}

void vblank_irq_on(void) {
    /* The handler is in place before the last write lets interrupts through. */
    IRQ_VECTOR = irq_handler;
    REG_DISPSTAT = DISPSTAT_VBLANK_IRQ;
    REG_IE = IRQ_VBLANK;
    REG_IME = 1;
}

void vblank_hook_set(void (*hook)(void)) {
    vblank_hook = hook;
}

void dma_hblank(unsigned channel, const void* src, volatile void* dst, uint32_t count, int halves) {
    /* Each channel has 12 bytes of registers: channel 1 starts at 0x040000BC. The control word
       goes last because its enable bit starts the channel. */
    volatile uint32_t* dma = &REG32(0x040000B0 + 12 * channel);
    dma[0] = (uint32_t)src;
    dma[1] = (uint32_t)dst;
    dma[2] = count | DMA_DEST_RELOAD | DMA_REPEAT | (halves ? 0 : DMA_32BIT) | DMA_HBLANK | DMA_ENABLE;
}

void dma_stop(unsigned channel) {
    REG32(0x040000B8 + 12 * channel) = 0;
}

void vblank_wait(void) {
    __asm__ volatile("swi 0x05" : : : "r0", "r1", "r2", "r3", "memory");
}

uint32_t keys_held(void) {
    /* The register holds 0 for a held key, hence the inversion. */
    return ~REG_KEYINPUT & 0x3FFu;
}

void dma_copy_words(volatile void* dst, const void* src, uint32_t words) {
    REG_DMA3SAD = (uint32_t)src;
    REG_DMA3DAD = (uint32_t)dst;
    REG_DMA3CNT = words | DMA_32BIT | DMA_ENABLE;
}

/* BIOS LZ77UnCompReadNormalWrite8bit. */
void lz77_unpack(const void* src, void* dst) {
    /* The BIOS call takes its arguments in r0 and r1 and may change them. */
    register const void* r0 __asm__("r0") = src;
    register void* r1 __asm__("r1") = dst;
    __asm__ volatile("swi 0x11" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
}
