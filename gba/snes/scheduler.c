/* The one scheduler: lines of 1364 master cycles (1360 for the short line, 1368 for PAL's long
   one), 262 or 312 a frame, and the events within a line; the CPU runs between events, and every
   other part is brought up to date here, at the time it happens. */
#include "snes_internal.h"

enum { EV_HDMA_INIT, EV_VBLANK, EV_JOYPAD, EV_REFRESH, EV_IRQ, EV_HDMA, EV_LINE_END, EV_COUNT };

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

unsigned snes_hcounter_at(const Snes* s, int32_t c) {
    if (s->lineLength == 1364 && c >= 1294) return (unsigned)(c >= 1312 ? c - 4 : c - 2) >> 2;
    return (unsigned)c >> 2;
}

/* The clock of the IRQ on this line, or -1. An H position in the last dots rises after the line
   has ended, early on the next one. */
static int32_t irq_clock(const Snes* s) {
    unsigned mode = (s->nmitimen >> 4) & 3;
    if (!mode || ((mode & 1) && s->htime >= 340)) return -1;
    if (!(mode & 1)) return s->line == s->vtime ? SNES_V_IRQ_CLOCK : -1;
    int32_t at = (int32_t)s->htime * 4 + SNES_IRQ_DELAY;
    unsigned previous = s->line ? s->line - 1u : s->lines - 1u;
    if (at >= s->previousLineLength && (mode == 1 || previous == s->vtime)) return at - s->previousLineLength;
    return at < s->lineLength && (mode == 1 || s->line == s->vtime) ? at : -1;
}

static int32_t event_clock(const Snes* s, unsigned event) {
    switch (event) {
    case EV_HDMA_INIT:
        return s->line == 0 ? SNES_HDMA_INIT_CLOCK : -1;
    case EV_VBLANK:
        return s->line == s->vblankLine ? 2 : -1;
    case EV_JOYPAD:
        return s->line == s->vblankLine ? (int32_t)(-s->lineStart & 255) : -1;
    case EV_REFRESH:
        return SNES_REFRESH_CLOCK - (int32_t)((s->lineStart + SNES_REFRESH_CLOCK - SNES_DMA_CLOCK_PHASE) & 7);
    case EV_IRQ:
        return irq_clock(s);
    case EV_HDMA:
        return s->line < s->vblankLine ? SNES_HDMA_CLOCK : -1;
    default:
        return s->lineLength;
    }
}

static void schedule(Snes* s) {
    int32_t best = INT32_MAX;
    unsigned which = EV_LINE_END;
    for (unsigned event = 0; event < EV_COUNT; event++) {
        if (s->eventsDone & (1u << event)) continue;
        int32_t at = event_clock(s, event);
        if (at >= 0 && at < best) {
            best = at;
            which = event;
        }
    }
    s->nextEvent = best;
    s->eventStep = (uint8_t)which;
    s->budget = s->frameDone ? s->clock : best;
    /* The CPU must stop exactly where an interrupt it would take is signalled. */
    s->precise = (which == EV_VBLANK && (s->nmitimen & 0x80)) || which == EV_IRQ;
}

void snes_reschedule(Snes* s) {
    /* An IRQ whose time this line has passed no longer fires on it. */
    int32_t at = irq_clock(s);
    if (at >= 0 && at < s->clock)
        s->eventsDone |= 1u << EV_IRQ;
    else
        s->eventsDone &= ~(1u << EV_IRQ);
    schedule(s);
}

static void start_line(Snes* s) {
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
    s->eventsDone = 0;
    if (s->line == 0) {
        s->ppu.stat77 = 0;
        s->vblankLine = (s->ppu.setini & 0x04) ? 240 : 225;
    }
}

static void run_event(Snes* s, unsigned event) {
    int32_t before = s->clock;
    switch (event) {
    case EV_HDMA_INIT:
        snes_hdma_init(s);
        break;
    case EV_VBLANK:
        s->nmiFlag = true;
        if (s->nmitimen & 0x80) {
            s->nmiPending = true;
            s->nmiAt = s->lineStart + (uint32_t)s->nextEvent;
            s->nmiByWrite = false;
        }
        snes_ppu_vblank(s);
        s->frameDone = true;
        break;
    case EV_JOYPAD:
        if (s->nmitimen & 1) snes_auto_joypad(s);
        s->joyBusyUntil = snes_now(s) + SNES_JOYPAD_CYCLES;
        break;
    case EV_REFRESH:
        /* The CPU stands still, and with it the multiply and divide unit. */
        s->clock += SNES_REFRESH_CYCLES;
        s->mathTime += SNES_REFRESH_CYCLES;
        break;
    case EV_IRQ:
        s->irqFlag = true;
        s->irqAt = s->lineStart + (uint32_t)s->nextEvent;
        s->irqByWrite = false;
        break;
    case EV_HDMA:
        snes_hdma_line(s);
        if (s->lineHook) s->lineHook(s, s->line, s->lineHookCtx);
        break;
    default:
        start_line(s);
        return;
    }
    /* A waiting CPU's idle cycles wait for the refresh and for DMA too. */
    if (s->cpu.waiting) s->cpu.waitPhase = (uint8_t)((s->cpu.waitPhase + (uint32_t)(s->clock - before)) % 6);
    s->eventsDone |= 1u << event;
}

void snes_sync(Snes* s) {
    while (s->clock >= s->nextEvent) {
        run_event(s, s->eventStep);
        schedule(s);
    }
    s->budget = s->frameDone ? s->clock : s->nextEvent;
}

void snes_power(Snes* s, const SnesCartridge* cart) {
    __builtin_memset(s, 0, sizeof *s);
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

void snes_run_frame(Snes* s) {
    s->frameDone = false;
    schedule(s);
    while (!s->frameDone) {
        if (s->clock >= s->nextEvent) {
            snes_sync(s);
            continue;
        }
        if (s->cpu.waiting || s->cpu.stopped) {
            snes_cpu_run(s); /* wakes on a signalled interrupt */
            if (s->cpu.waiting || s->cpu.stopped) s->clock = s->nextEvent;
            continue;
        }
        snes_cpu_run(s);
    }
}
