/* The one scheduler: lines of 1364 master cycles (1360 for the short line, 1368 for PAL's long
   one), 262 or 312 a frame, and the events within a line; the CPU runs between events, and every
   other part is brought up to date here, at the time it happens. */
#include "snes_internal.h"
#include "placement.h"

enum { EV_HDMA_INIT, EV_VBLANK, EV_JOYPAD, EV_REFRESH, EV_IRQ, EV_HDMA, EV_LINE_END };

/* Where the IRQ's condition is met: HTIME counts 4 master cycles a step from the line's start (the
   long dots 323 and 327 do not move it), and the IRQ line rises this many master cycles after its
   step; the V timer alone rises at SNES_V_IRQ_CLOCK of its line (snes_internal.h). */
#define SNES_IRQ_DELAY 14
/* The automatic joypad read starts on the first multiple of 256 master cycles (counted from
   power-on) in the vertical blank, and $4212 shows it busy for this many master cycles, whether or
   not the read is enabled. */
#define SNES_JOYPAD_CYCLES 4096
/* Measured with a latch of the counters as the first instruction. */
#define SNES_RESET_CLOCK 182

IWRAM_CODE unsigned snes_hcounter_at(const Snes* s, int32_t c) {
    if (s->lineLength == 1364 && c >= 1294) return (unsigned)(c >= 1312 ? c - 4 : c - 2) >> 2;
    return (unsigned)c >> 2;
}

/* The clock of the IRQ on this line, or -1. An H position in the last dots rises after the line
   has ended, early on the next one. */
static IWRAM_CODE int32_t irq_clock(const Snes* s) {
    unsigned mode = (s->nmitimen >> 4) & 3;
    if (!mode || ((mode & 1) && s->htime >= 340)) return -1;
    if (!(mode & 1)) return s->line == s->vtime ? SNES_V_IRQ_CLOCK : -1;
    int32_t at = (int32_t)s->htime * 4 + SNES_IRQ_DELAY;
    unsigned previous = s->line ? s->line - 1u : s->lines - 1u;
    if (at >= s->previousLineLength && (mode == 1 || previous == s->vtime)) return at - s->previousLineLength;
    return at < s->lineLength && (mode == 1 || s->line == s->vtime) ? at : -1;
}

/* The events of the current line from the clock on, in time order. Built at the line's start and
   again when a register moves one. */
/* From the cartridge: the lines with more than the usual events, and the registers that move
   them, are few. */
static __attribute__((noinline)) void add_event(Snes* s, int32_t at, uint8_t kind) {
    unsigned i = s->eventCount++;
    while (i > s->eventNext && s->eventAt[i - 1] > at) {
        s->eventAt[i] = s->eventAt[i - 1];
        s->eventKind[i] = s->eventKind[i - 1];
        i--;
    }
    s->eventAt[i] = at;
    s->eventKind[i] = kind;
}

static __attribute__((noinline)) void build_events_sorted(Snes* s, int32_t refresh, int32_t irq) {
    if (s->line == 0) add_event(s, SNES_HDMA_INIT_CLOCK, EV_HDMA_INIT);
    if (s->line == s->vblankLine) {
        add_event(s, 2, EV_VBLANK);
        add_event(s, (int32_t)(-s->lineStart & 255), EV_JOYPAD);
    }
    add_event(s, refresh, EV_REFRESH);
    if (s->line < s->vblankLine) add_event(s, SNES_HDMA_CLOCK, EV_HDMA);
    if (irq >= 0) add_event(s, irq, EV_IRQ);
    add_event(s, s->lineLength, EV_LINE_END);
}

_Static_assert(SNES_REFRESH_CLOCK < SNES_HDMA_CLOCK, "a line's refresh comes before its HDMA");
static IWRAM_CODE void build_events(Snes* s) {
    s->eventCount = s->eventNext = 0;
    int32_t refresh =
        SNES_REFRESH_CLOCK - (int32_t)((s->lineStart + SNES_REFRESH_CLOCK - SNES_DMA_CLOCK_PHASE) & 7);
    int32_t irq = irq_clock(s);
    if (s->line == 0 || s->line == s->vblankLine || irq >= 0) {
        build_events_sorted(s, refresh, irq);
        return;
    }
    /* most lines: the refresh, HDMA on the visible ones, the end */
    unsigned n = 0;
    s->eventAt[n] = refresh, s->eventKind[n++] = EV_REFRESH;
    if (s->line < s->vblankLine) s->eventAt[n] = SNES_HDMA_CLOCK, s->eventKind[n++] = EV_HDMA;
    s->eventAt[n] = s->lineLength, s->eventKind[n++] = EV_LINE_END;
    s->eventCount = (uint8_t)n;
}

/* The first line from `from` on that the CPU may not run through without a stop: one with an
   interrupt or the frame's end due on it or next to it, the short or long line, or the frame's
   last. */
static IWRAM_CODE unsigned first_stop(const Snes* s, unsigned from, unsigned timer) {
    if (timer == 1) return from;
    unsigned candidates[] = {s->lines - 1u, 240,      s->vblankLine - 1u, s->vblankLine,
                             s->vtime - 1u, s->vtime, s->vtime + 1u};
    unsigned count = timer ? 7 : 4, stop = s->lines - 1u;
    for (unsigned i = 0; i < count; i++)
        if (candidates[i] >= from && candidates[i] < stop) stop = candidates[i];
    return stop;
}

/* The CPU's budget: exactly to each event while an interrupt or the frame's end is due on this
   line or the next (the CPU must stop where it would take it, and a frame ends at one place however
   the CPU runs), else to the end of this line and of the whole lines after it that need no stop
   (less the refreshes on them); the other events wait for the next time the CPU stops or makes an
   I/O access, which brings them up to date first. */
static IWRAM_CODE void schedule(Snes* s) {
    s->nextEvent = s->eventAt[s->eventNext];
    if (s->frameDone) {
        s->budget = s->clock;
        s->precise = false;
        return;
    }
    unsigned timer = (s->nmitimen >> 4) & 3, next = s->line + 1u == s->lines ? 0 : s->line + 1u;
    unsigned previous = s->line ? s->line - 1u : s->lines - 1u;
    /* On the vertical blank's line only up to the blank: an NMI it raised stops the CPU by itself. */
    bool blankDue = false;
    if (s->line == s->vblankLine)
        for (unsigned i = s->eventNext; i < s->eventCount; i++)
            blankDue |= s->eventKind[i] == EV_VBLANK;
    s->precise = blankDue || next == s->vblankLine || timer == 1 ||
                 (timer && (s->line == s->vtime || next == s->vtime || previous == s->vtime));
    if (s->precise) {
        s->budget = s->nextEvent;
        return;
    }
    int32_t end = s->lineLength;
    for (unsigned i = s->eventNext; i < s->eventCount; i++)
        if (s->eventKind[i] == EV_REFRESH) end -= SNES_REFRESH_CYCLES;
    unsigned ahead = next ? first_stop(s, next, timer) - next : 0;
    end += (int32_t)ahead * (1364 - SNES_REFRESH_CYCLES);
    s->budget = end;
}

/* From the cartridge: the registers that move the IRQ are written a few times a frame. */
void snes_reschedule(Snes* s) {
    /* The IRQ of this line again: one whose time has passed no longer fires on it. */
    unsigned j = s->eventNext;
    for (unsigned i = s->eventNext; i < s->eventCount; i++)
        if (s->eventKind[i] != EV_IRQ) {
            s->eventAt[j] = s->eventAt[i];
            s->eventKind[j++] = s->eventKind[i];
        }
    s->eventCount = (uint8_t)j;
    int32_t at = irq_clock(s);
    if (at >= s->clock) add_event(s, at, EV_IRQ);
    schedule(s);
}

static IWRAM_CODE void next_line(Snes* s) {
    s->clock -= s->lineLength;
    s->lineStart += (uint32_t)s->lineLength;
    s->previousLineLength = s->lineLength;
    if (++s->line == s->lines) {
        s->line = 0;
        s->frame++;
        s->ppu.field = !s->ppu.field;
    }
    bool interlace = s->ppu.setini & 1;
    s->lineLength = 1364;
    if (!s->cart.pal && !interlace && s->ppu.field && s->line == 240) s->lineLength = 1360;
    if (s->cart.pal && interlace && s->ppu.field && s->line == 311) s->lineLength = 1368;
    if (s->line == 0) {
        s->ppu.stat77 = 0;
        s->vblankLine = (s->ppu.setini & 0x04) ? 240 : 225;
    }
}

static IWRAM_CODE void start_line(Snes* s) {
    next_line(s);
    build_events(s);
}

static IWRAM_CODE __attribute__((noinline)) void run_event(Snes* s, unsigned event, int32_t at) {
    int32_t before = s->clock;
    switch (event) {
    case EV_HDMA_INIT:
        snes_hdma_init(s);
        break;
    case EV_VBLANK:
        s->nmiFlag = true;
        if (s->nmitimen & 0x80) {
            s->nmiPending = true;
            s->nmiAt = s->lineStart + (uint32_t)at;
            s->nmiByWrite = false;
        }
        snes_ppu_vblank(s);
        s->frameDone = true;
        break;
    case EV_JOYPAD:
        if (s->nmitimen & 1) snes_auto_joypad(s);
        s->joyBusyUntil = s->lineStart + (uint32_t)at + SNES_JOYPAD_CYCLES;
        break;
    case EV_REFRESH:
        /* The CPU stands still, and with it the multiply and divide unit. */
        s->clock += SNES_REFRESH_CYCLES;
        s->mathTime += SNES_REFRESH_CYCLES;
        break;
    case EV_IRQ:
        s->irqFlag = true;
        s->irqAt = s->lineStart + (uint32_t)at;
        s->irqByWrite = false;
        break;
    case EV_HDMA:
        snes_hdma_line(s);
        if (s->lineHook && (s->line >= s->lineHookFrom || s->ppuWritten || s->cgramDirty))
            s->lineHook(s, s->line, s->lineHookCtx);
        break;
    default:
        start_line(s);
        return;
    }
    /* A waiting CPU's idle cycles wait for the refresh and for DMA too. */
    if (s->cpu.waiting) s->cpu.waitPhase = (uint8_t)((s->cpu.waitPhase + (uint32_t)(s->clock - before)) % 6);
}

/* A line with only the usual events: the refresh, HDMA on a visible line, the end. */
static IWRAM_CODE __attribute__((noinline)) bool plain_line(const Snes* s) {
    return s->line != 0 && s->line != s->vblankLine && irq_clock(s) < 0;
}

/* The lines from this one's start that the clock has passed whole and that have only the usual
   events: their events one after another without a list for each line. */
static IWRAM_CODE __attribute__((noinline)) void pass_lines(Snes* s) {
    do {
        run_event(s, EV_REFRESH, 0);
        if (s->line < s->vblankLine) run_event(s, EV_HDMA, 0);
        next_line(s);
    } while (s->clock >= s->lineLength && plain_line(s));
    build_events(s);
}

IWRAM_CODE void snes_sync(Snes* s) {
    while (s->clock >= s->nextEvent) {
        if (s->eventNext == 0 && s->clock >= s->lineLength && plain_line(s)) {
            pass_lines(s);
            s->nextEvent = s->eventAt[0];
            continue;
        }
        unsigned i = s->eventNext++;
        run_event(s, s->eventKind[i], s->eventAt[i]);
        s->nextEvent = s->eventAt[s->eventNext];
    }
    schedule(s);
}

void snes_power(Snes* s, SnesMemory* memory, const SnesCartridge* cart) {
    __builtin_memset(s, 0, sizeof *s);
    __builtin_memset(memory, 0, sizeof *memory);
    s->wram = memory->wram;
    s->vram = memory->vram;
    s->cgram = memory->cgram;
    s->oam = memory->oam;
    s->cart = *cart;
    s->lines = cart->pal ? 312 : 262;
    s->vblankLine = 225;
    s->lineLength = s->previousLineLength = 1364;
    snes_map_build(s);
    snes_ppu_power(s);
    snes_apu_power(s);
    snes_system_power(s);
    snes_cpu_power(s);
    /* The reset sequence ends, and the first instruction starts, this far into line 0. */
    s->clock = SNES_RESET_CLOCK;
    build_events(s);
    schedule(s);
}

void snes_reset(Snes* s) {
    snes_system_power(s);
    snes_apu_power(s);
    snes_map_speed(s);
    snes_cpu_reset(s);
    schedule(s);
}

void snes_set_joypad(Snes* s, unsigned port, uint16_t buttons) {
    if (port < 2) s->pads[port] = buttons & 0xFFF0;
}

/* While the CPU waits (WAI, STP), the events one after another, until one of them signals an
   interrupt or the frame ends. */
static IWRAM_CODE void idle(Snes* s) {
    while (!s->frameDone && (s->cpu.stopped || (!s->nmiPending && !s->irqFlag))) {
        unsigned i = s->eventNext++;
        if (s->clock < s->eventAt[i]) s->clock = s->eventAt[i];
        run_event(s, s->eventKind[i], s->eventAt[i]);
    }
    schedule(s);
}

IWRAM_CODE void snes_run_frame(Snes* s) {
    s->frameDone = false;
    schedule(s);
    while (!s->frameDone) {
        if (s->clock >= s->nextEvent)
            snes_sync(s);
        else if (s->cpu.stopped || (s->cpu.waiting && !s->nmiPending && !s->irqFlag))
            idle(s);
        else
            snes_cpu_run(s);
    }
}
