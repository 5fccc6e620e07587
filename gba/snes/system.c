/* The CPU's own registers: $4016/$4017 (the serial joypad ports) and $4200-$421F (interrupt
   enables, the I/O port, multiply and divide, the H/V timer, DMA starts, memory speed, the
   interrupt flags and the automatic joypad read). */
#include "snes_internal.h"

/* Multiply and divide run one step per CPU cycle of 6 master cycles after the write that starts
   them: 8 steps for a multiply, 16 for a divide. */
#define MATH_STEP_CYCLES 6

void snes_system_power(Snes* s) {
    s->nmitimen = 0;
    s->wrio = 0xFF;
    s->wrmpya = 0xFF;
    s->wrdiv = 0xFFFF;
    s->htime = s->vtime = 0x1FF;
    s->hdmaen = 0;
    s->fastRom = false;
    s->mathKind = 0;
    s->nmiPending = false;
    s->irqFlag = false;
    s->joyStrobe = false;
}

/* The results of multiply or divide as far as the unit has got. */
static void math_results(Snes* s, uint16_t* quotient, uint16_t* product) {
    *quotient = s->rddiv;
    *product = s->rdmpy;
    if (!s->mathKind) return;
    uint32_t steps = (snes_now(s) - s->mathStart) / MATH_STEP_CYCLES;
    if (s->mathKind == 1) {
        if (steps >= 8) {
            s->mathKind = 0;
            return;
        }
        /* Shift and add from the low bit of the multiplier. */
        uint32_t product16 = 0;
        for (uint32_t i = 0; i < steps; i++)
            if (s->wrmpyb >> i & 1) product16 += (uint32_t)s->wrmpya << i;
        *product = (uint16_t)product16;
        *quotient = (uint16_t)(s->wrmpyb >> steps);
    } else {
        if (steps >= 16) {
            s->mathKind = 0;
            return;
        }
        /* Restoring division from the top bit of the dividend. */
        uint32_t remainder = s->wrdiv, quotient16 = 0;
        for (uint32_t i = 0; i < steps; i++) {
            uint32_t shifted = (uint32_t)s->wrdivb << (15 - i);
            quotient16 <<= 1;
            if (remainder >= shifted) {
                remainder -= shifted;
                quotient16 |= 1;
            }
        }
        *quotient = (uint16_t)(quotient16 << (16 - steps));
        *product = (uint16_t)remainder;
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
    uint16_t quotient, product;
    switch (addr) {
    case 0x4016:
        return (s->mdr & 0xFC) | serial_read(s, 0);
    case 0x4017:
        return (s->mdr & 0xE0) | 0x1C | serial_read(s, 1);
    case 0x4210: {
        uint8_t value = (uint8_t)(s->nmiFlag << 7 | (s->mdr & 0x70) | 0x02);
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
        bool busy = s->line == s->vblankLine && s->clock >= 130 && s->clock < s->joyBusyUntil;
        return (uint8_t)(s->inVblank << 7 | hblank << 6 | busy | (s->mdr & 0x3E));
    }
    case 0x4213:
        return s->wrio;
    case 0x4214:
    case 0x4215:
    case 0x4216:
    case 0x4217:
        math_results(s, &quotient, &product);
        if (addr == 0x4214) return (uint8_t)quotient;
        if (addr == 0x4215) return (uint8_t)(quotient >> 8);
        if (addr == 0x4216) return (uint8_t)product;
        return (uint8_t)(product >> 8);
    default:
        if (addr >= 0x4218 && addr < 0x4220) {
            uint16_t pad = s->joyAuto[(addr - 0x4218) >> 1];
            return (uint8_t)(addr & 1 ? pad >> 8 : pad);
        }
        return s->mdr;
    }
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
    case 0x4200:
        /* NMI is an edge: enabling it while the flag is up signals one at once. */
        if ((value & 0x80) && !(s->nmitimen & 0x80) && s->nmiFlag) s->nmiPending = true;
        s->nmitimen = value;
        if (!(value & 0x30)) s->irqFlag = false;
        snes_reschedule(s);
        break;
    case 0x4201:
        /* The I/O port's bit 7 is the PPU's counter latch: it latches on a fall. */
        if ((s->wrio & 0x80) && !(value & 0x80)) snes_ppu_latch_counters(s);
        s->wrio = value;
        break;
    case 0x4202:
        s->wrmpya = value;
        break;
    case 0x4203: {
        s->wrmpyb = value;
        s->rdmpy = (uint16_t)(s->wrmpya * value);
        s->rddiv = value;
        s->mathKind = 1;
        s->mathStart = snes_now(s);
        break;
    }
    case 0x4204:
        s->wrdiv = (s->wrdiv & 0xFF00) | value;
        break;
    case 0x4205:
        s->wrdiv = (uint16_t)((s->wrdiv & 0x00FF) | value << 8);
        break;
    case 0x4206:
        s->wrdivb = value;
        if (value) {
            s->rddiv = s->wrdiv / value;
            s->rdmpy = s->wrdiv % value;
        } else {
            s->rddiv = 0xFFFF;
            s->rdmpy = s->wrdiv;
        }
        s->mathKind = 2;
        s->mathStart = snes_now(s);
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
        s->vtime = (s->vtime & 0x100) | value;
        snes_reschedule(s);
        break;
    case 0x420A:
        s->vtime = (uint16_t)((s->vtime & 0xFF) | (value & 1) << 8);
        snes_reschedule(s);
        break;
    case 0x420B:
        snes_dma_run(s, value);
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
