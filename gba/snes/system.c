/* The CPU's own registers: $4016/$4017 (the serial joypad ports) and $4200-$421F (interrupt
   enables, the I/O port, multiply and divide, the H/V timer, DMA starts, memory speed, the
   interrupt flags and the automatic joypad read). */
#include "snes_internal.h"

/* Multiply and divide take a step per CPU cycle after the write that starts them (8 steps for a
   multiply, 16 for a divide), and the result registers show each step. The CPU counts master
   cycles only, so a step is taken as 7 of them, between an 8-cycle fetch and a 6-cycle internal
   cycle: exact for the usual waits (NOPs from slow memory), a cycle off in some mixes. */
#define MATH_STEP_CYCLES 7
/* A read of the results sees the steps before its own cycle (which is charged before it looks);
   a write to the unit sees the step of its own cycle too. */
#define MATH_READ_CYCLES 6

void snes_system_power(Snes* s) {
    s->nmitimen = 0;
    s->wrio = 0xFF;
    s->wrmpya = 0xFF;
    s->wrdiv = 0xFFFF;
    s->htime = s->vtime = 0x1FF;
    s->hdmaen = 0;
    s->fastRom = false;
    s->mathSteps = 0;
    s->nmiPending = false;
    s->irqFlag = false;
    s->joyStrobe = false;
    s->dmaPending = 0;
}

/* Brings the multiply or divide up to the current time. A multiply adds the shifted multiplicand
   for each set bit of the multiplier, from the low bit (in $4214, which ends holding the
   multiplicand); a divide shifts a quotient bit into $4214 for each step of a restoring division
   of $4216 (it keeps the earlier bits of $4214 above them). */
static void math_advance(Snes* s, uint32_t at) {
    if (!s->mathSteps) return;
    uint32_t steps = (at - s->mathTime) / MATH_STEP_CYCLES;
    if (steps > s->mathSteps) steps = s->mathSteps;
    s->mathTime += steps * MATH_STEP_CYCLES;
    s->mathSteps = (uint8_t)(s->mathSteps - steps);
    while (steps--) {
        if (s->mathDivide) {
            s->rddiv = (uint16_t)(s->rddiv << 1);
            s->mathShift >>= 1;
            if (s->rdmpy >= s->mathShift) {
                s->rdmpy = (uint16_t)(s->rdmpy - s->mathShift);
                s->rddiv |= 1;
            }
        } else {
            if (s->rddiv & 1) s->rdmpy = (uint16_t)(s->rdmpy + s->mathShift);
            s->rddiv >>= 1;
            s->mathShift <<= 1;
        }
    }
}

void snes_auto_joypad(Snes* s) {
    s->joyAuto[0] = s->pads[0];
    s->joyAuto[1] = s->pads[1];
    s->joyAuto[2] = s->joyAuto[3] = 0;
    s->joyShift[0] = s->joyShift[1] = 0xFFFF;
}

static uint8_t serial_read(Snes* s, unsigned port) {
    if (s->joyStrobe) return s->pads[port] >> 15;
    uint8_t bit = s->joyShift[port] >> 15;
    s->joyShift[port] = (uint16_t)(s->joyShift[port] << 1 | 1);
    return bit;
}

uint8_t snes_system_read(Snes* s, uint16_t addr) {
    switch (addr) {
    case 0x4016:
        return (s->mdr & 0xFC) | serial_read(s, 0);
    case 0x4017:
        return (s->mdr & 0xE0) | 0x1C | serial_read(s, 1);
    case 0x4210: {
        uint8_t value = (uint8_t)(snes_nmi_flag(s) << 7 | (s->mdr & 0x70) | 0x02);
        s->nmiFlag = false;
        return value;
    }
    case 0x4211: {
        uint8_t value = (uint8_t)(s->irqFlag << 7 | (s->mdr & 0x7F));
        s->irqFlag = false;
        return value;
    }
    case 0x4212: {
        unsigned h = snes_hcounter(s);
        bool hblank = h >= 274 || h == 0;
        bool vblank = s->line >= s->vblankLine;
        bool busy = (int32_t)(s->joyBusyUntil - snes_now(s)) > 0;
        return (uint8_t)(vblank << 7 | hblank << 6 | busy | (s->mdr & 0x3E));
    }
    case 0x4213:
        return s->wrio;
    case 0x4214:
    case 0x4215:
    case 0x4216:
    case 0x4217:
        math_advance(s, snes_now(s) - MATH_READ_CYCLES);
        if (addr == 0x4214) return (uint8_t)s->rddiv;
        if (addr == 0x4215) return (uint8_t)(s->rddiv >> 8);
        if (addr == 0x4216) return (uint8_t)s->rdmpy;
        return (uint8_t)(s->rdmpy >> 8);
    default:
        if (addr >= 0x4218 && addr < 0x4220) {
            uint16_t pad = s->joyAuto[(addr - 0x4218) >> 1];
            return (uint8_t)(addr & 1 ? pad >> 8 : pad);
        }
        return s->mdr;
    }
}

/* The V timer alone holds its condition from its rise to the end of its line: a write that makes
   it true there raises the IRQ at once. */
static bool v_irq_condition(const Snes* s) {
    return ((s->nmitimen >> 4) & 3) == 2 && s->line == s->vtime && s->clock >= SNES_V_IRQ_CLOCK;
}

static void v_irq_edge(Snes* s, bool before) {
    if (before || !v_irq_condition(s)) return;
    s->irqFlag = true;
    s->irqAt = snes_now(s);
    s->irqByWrite = true;
}

void snes_system_write(Snes* s, uint16_t addr, uint8_t value) {
    switch (addr) {
    case 0x4016:
        if (s->joyStrobe && !(value & 1)) {
            s->joyShift[0] = s->pads[0];
            s->joyShift[1] = s->pads[1];
        }
        s->joyStrobe = value & 1;
        break;
    case 0x4200: {
        /* NMI is an edge: enabling it while the flag is up signals one at once. */
        if ((value & 0x80) && !(s->nmitimen & 0x80) && snes_nmi_flag(s)) {
            s->nmiPending = true;
            s->nmiAt = snes_now(s);
            s->nmiByWrite = true;
        }
        bool before = v_irq_condition(s);
        s->nmitimen = value;
        if (!(value & 0x30)) s->irqFlag = false;
        v_irq_edge(s, before);
        snes_reschedule(s);
        break;
    }
    case 0x4201:
        /* The I/O port's bit 7 is the PPU's counter latch: it latches on a fall, 4 master cycles
           after the write. */
        if ((s->wrio & 0x80) && !(value & 0x80)) snes_ppu_latch_counters(s, 4);
        s->wrio = value;
        break;
    case 0x4202:
        s->wrmpya = value;
        break;
    case 0x4203:
        /* A start while the unit runs only clears the product. */
        math_advance(s, snes_now(s));
        s->rdmpy = 0;
        if (s->mathSteps) break;
        s->wrmpyb = value;
        s->rddiv = (uint16_t)(value << 8 | s->wrmpya);
        s->mathShift = value;
        s->mathSteps = 8;
        s->mathDivide = false;
        s->mathTime = snes_now(s);
        break;
    case 0x4204:
        s->wrdiv = (s->wrdiv & 0xFF00) | value;
        break;
    case 0x4205:
        s->wrdiv = (uint16_t)((s->wrdiv & 0x00FF) | value << 8);
        break;
    case 0x4206:
        math_advance(s, snes_now(s));
        s->rdmpy = s->wrdiv;
        if (s->mathSteps) break;
        s->wrdivb = value;
        s->mathShift = (uint32_t)value << 16;
        s->mathSteps = 16;
        s->mathDivide = true;
        s->mathTime = snes_now(s);
        break;
    case 0x4207:
        s->htime = (s->htime & 0x100) | value;
        snes_reschedule(s);
        break;
    case 0x4208:
        s->htime = (uint16_t)((s->htime & 0xFF) | (value & 1) << 8);
        snes_reschedule(s);
        break;
    case 0x4209:
    case 0x420A: {
        bool before = v_irq_condition(s);
        if (addr == 0x4209)
            s->vtime = (s->vtime & 0x100) | value;
        else
            s->vtime = (uint16_t)((s->vtime & 0xFF) | (value & 1) << 8);
        v_irq_edge(s, before);
        snes_reschedule(s);
        break;
    }
    case 0x420B:
        /* The transfer starts after the CPU's next cycle (snes_cpu_run). */
        s->dmaPending = value;
        break;
    case 0x420C:
        s->hdmaen = value;
        break;
    case 0x420D:
        if (s->fastRom != (value & 1)) {
            s->fastRom = value & 1;
            snes_map_speed(s);
        }
        break;
    default:
        break;
    }
}
