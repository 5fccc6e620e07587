/* What the parts of the SNES machine call in each other; not for the machine's users. */
#ifndef FALDRANE_SNES_INTERNAL_H
#define FALDRANE_SNES_INTERNAL_H

#include "snes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SNES_LIKELY(x) __builtin_expect(!!(x), 1)
#define SNES_UNLIKELY(x) __builtin_expect(!!(x), 0)

/* DMA's 8-cycle clock ticks at the absolute master cycles of this value mod 8; the DRAM refresh
   starts on its tick at or before SNES_REFRESH_CLOCK. */
#define SNES_DMA_CLOCK_PHASE 2
/* The master cycles of a CPU cycle that touches no memory. */
#define SNES_IO_CYCLES 6
/* The DRAM refresh stops the CPU at this clock of every line, for 40 master cycles. */
#define SNES_REFRESH_CLOCK 538
#define SNES_REFRESH_CYCLES 40
/* HDMA runs at this clock of every visible line; it is set up on line 0 at SNES_HDMA_INIT_CLOCK. */
#define SNES_HDMA_CLOCK 1104
#define SNES_HDMA_INIT_CLOCK 12

/* cpu.c */
void snes_cpu_power(Snes* s);
void snes_cpu_reset(Snes* s);
/* Runs instructions from the current clock until it reaches s->budget (exactly at the first
   instruction boundary when s->precise, else at the next jump or branch taken), taking pending
   interrupts first. Returns at once while the CPU waits (WAI) or is stopped (STP). */
void snes_cpu_run(Snes* s);

/* bus.c */
void snes_map_build(Snes* s);
void snes_map_speed(Snes* s); /* after $420D changes FastROM */
/* The CPU's accesses to pages without a direct pointer: they charge their time to the clock,
   bring the events up to date, and may run DMA. openBus is the CPU data bus before the access. */
uint8_t snes_cpu_read_slow(Snes* s, uint32_t addr, uint8_t openBus);
void snes_cpu_write_slow(Snes* s, uint32_t addr, uint8_t value);
/* 16-bit accesses that cross a page or touch the slow path; wrap masks the second byte's address. */
uint16_t snes_cpu_read16_slow(Snes* s, uint32_t addr, uint32_t wrap, uint8_t openBus);
void snes_cpu_write16_slow(Snes* s, uint32_t addr, uint32_t wrap, uint32_t value, bool highFirst);
/* The A bus as DMA sees it: no time charged, the B bus and DMA registers unreachable. */
uint8_t snes_dma_read_a(Snes* s, uint32_t addr);
void snes_dma_write_a(Snes* s, uint32_t addr, uint8_t value);
/* The B bus, $2100-$21FF. */
uint8_t snes_read_b(Snes* s, uint8_t reg);
void snes_write_b(Snes* s, uint8_t reg, uint8_t value);
/* A byte of memory without side effects (open bus for I/O), for code fetched across pages. */
uint8_t snes_peek(const Snes* s, uint32_t addr);

/* ppu.c */
void snes_ppu_power(Snes* s);
uint8_t snes_ppu_read(Snes* s, uint8_t reg);
void snes_ppu_write(Snes* s, uint8_t reg, uint8_t value);
/* Latches the counters as they are `later` master cycles from now. */
void snes_ppu_latch_counters(Snes* s, int32_t later);
void snes_ppu_vblank(Snes* s); /* the start of vertical blank: the OAM address is reloaded */

/* apu.c */
void snes_apu_power(Snes* s);
uint8_t snes_apu_read(Snes* s, unsigned port);
void snes_apu_write(Snes* s, unsigned port, uint8_t value);

/* system.c: $4016/$4017 and $4200-$421F */
void snes_system_power(Snes* s);
uint8_t snes_system_read(Snes* s, uint16_t addr);
void snes_system_write(Snes* s, uint16_t addr, uint8_t value);
void snes_auto_joypad(Snes* s);

/* dma.c */
uint8_t snes_dma_reg_read(Snes* s, uint16_t addr);
void snes_dma_reg_write(Snes* s, uint16_t addr, uint8_t value);
/* Runs the channels' transfers; the CPU then waits for the end of its cycle of nextCycle master
   cycles, which the transfer interrupted. */
void snes_dma_run(Snes* s, uint8_t channels, int32_t nextCycle);
void snes_hdma_init(Snes* s);
void snes_hdma_line(Snes* s);

/* scheduler.c */
/* Runs every event whose time has come (line ends, vertical blank, HDMA, refresh, IRQ) and sets
   s->nextEvent and s->budget. */
void snes_sync(Snes* s);
/* After a register that moves an event changed ($4200, $4207-$420A). */
void snes_reschedule(Snes* s);
/* The H counter at clock c of the current line, and now. */
unsigned snes_hcounter_at(const Snes* s, int32_t c);
static inline unsigned snes_hcounter(const Snes* s) {
    return snes_hcounter_at(s, s->clock);
}
#define SNES_V_IRQ_CLOCK 10
/* The NMI flag, which the new frame clears at clock 2 of line 0. */
static inline bool snes_nmi_flag(Snes* s) {
    if (s->nmiFlag && s->line < s->vblankLine && (s->line > 0 || s->clock >= 2)) s->nmiFlag = false;
    return s->nmiFlag;
}
static inline uint32_t snes_now(const Snes* s) {
    return s->lineStart + (uint32_t)s->clock;
}

#ifdef __cplusplus
}
#endif

#endif
