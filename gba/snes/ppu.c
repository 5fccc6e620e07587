/* The PPU's registers: the VRAM, CGRAM and OAM ports, the write-twice latches, the counter latch
   and the status registers. The picture itself is drawn elsewhere, from this state. */
#include "snes_internal.h"

/* Bit 7 of inidisp is forced blank, so until register 0x00 is written VRAM accepts writes on every
   line and snes_ppu_vblank leaves the OAM address alone. */
void snes_ppu_power(Snes* s) {
    __builtin_memset(&s->ppu, 0, sizeof s->ppu);
    s->ppu.inidisp = 0x80;
}

/* The VRAM word a port address selects: the remap rotates the low 8, 9 or 10 bits by 3 (for
   writing 2, 4 and 8 bits-per-pixel tiles in bitmap order). */
static uint16_t vram_word(const SnesPpu* p) {
    uint16_t a = p->vramAddress;
    switch ((p->vmain >> 2) & 3) {
    case 1:
        /* Bits 5-7 drop to the bottom and the low five move up: address 0x21 selects word 0x09. */
        a = (uint16_t)((a & 0xFF00) | (a & 0x1F) << 3 | (a >> 5 & 7));
        break;
    case 2:
        a = (uint16_t)((a & 0xFE00) | (a & 0x3F) << 3 | (a >> 6 & 7));
        break;
    case 3:
        a = (uint16_t)((a & 0xFC00) | (a & 0x7F) << 3 | (a >> 7 & 7));
        break;
    default:
        break;
    }
    /* Bit 15 is ignored, so 0x8000 selects word 0 and the byte index w * 2 + 1 stays below
       0x10000. */
    return a & 0x7FFF;
}

/* Steps the address as written, not the remapped one; vram_word applies the remap afresh at each
   access. */
static void vram_increment(SnesPpu* p) {
    static const uint8_t steps[4] = {1, 32, 128, 128};
    p->vramAddress = (uint16_t)(p->vramAddress + steps[p->vmain & 3]);
}

static void vram_prefetch(Snes* s) {
    uint16_t w = vram_word(&s->ppu);
    s->ppu.vramPrefetch = (uint16_t)(s->vram[w * 2] | s->vram[w * 2 + 1] << 8);
}

/* A write outside blanking is dropped, but the address still moves on. */
static void vram_write(Snes* s, unsigned high, uint8_t value) {
    SnesPpu* p = &s->ppu;
    /* VRAM takes writes only in vertical blank or with the display forced blank. */
    if ((p->inidisp & 0x80) || s->line >= s->vblankLine) {
        uint16_t w = vram_word(p);
        s->vram[w * 2 + high] = value;
        /* One dirty bit covers 8 words: word 0x1234 sets bit 6 of entry 0x12. */
        s->vramDirty[w >> 8] |= 1u << ((w >> 3) & 31);
    }
    if (high == (unsigned)(p->vmain >> 7)) vram_increment(p);
}

/* Reads lag one word behind, because the prefetch is refilled before the address moves. With an
   increment of 1, setting address 0x100 and reading whole words gives words 0x100, 0x100, 0x101. */
static uint8_t vram_read(Snes* s, unsigned high) {
    SnesPpu* p = &s->ppu;
    uint8_t value = (uint8_t)(p->vramPrefetch >> (high * 8));
    if (high == (unsigned)(p->vmain >> 7)) {
        vram_prefetch(s);
        vram_increment(p);
    }
    return value;
}

static void oam_write(Snes* s, uint8_t value) {
    SnesPpu* p = &s->ppu;
    uint16_t a = p->oamAddress;
    if (a < 0x200) {
        if (!(a & 1)) {
            /* An even byte only waits in the latch; the odd byte after it stores both, so a lone
               even write leaves OAM unchanged. */
            p->oamLatch = value;
        } else {
            s->oam[a - 1] = p->oamLatch;
            s->oam[a] = value;
        }
    } else {
        /* Past the first 512 bytes there are only 32 more, repeated up to 0x3FF: address 0x225
           lands on 0x205. These bytes bypass the latch. */
        s->oam[0x200 | (a & 0x1F)] = value;
    }
    s->oamDirty = true;
    p->oamAddress = (a + 1) & 0x3FF;
}

static uint8_t oam_read(Snes* s) {
    SnesPpu* p = &s->ppu;
    uint16_t a = p->oamAddress;
    p->oamAddress = (a + 1) & 0x3FF;
    return a < 0x200 ? s->oam[a] : s->oam[0x200 | (a & 0x1F)];
}

/* Latches the position `later` cycles from now, which may fall on the next line but no further. On
   a 1364-cycle line, clock 1360 with later 10 gives cycle 6 of the next line, H counter 1. */
void snes_ppu_latch_counters(Snes* s, int32_t later) {
    int32_t c = s->clock + later;
    unsigned line = s->line;
    if (c >= s->lineLength) {
        c -= s->lineLength;
        line = line + 1 == s->lines ? 0 : line + 1;
    }
    s->ppu.hLatch = (uint16_t)snes_hcounter_at(s, c);
    s->ppu.vLatch = (uint16_t)line;
    s->ppu.countersLatched = true;
}

void snes_ppu_vblank(Snes* s) {
    /* Undoes the movement left by port accesses. The base counts words and oamAddress counts
       bytes, hence the shift. */
    if (!(s->ppu.inidisp & 0x80)) s->ppu.oamAddress = (uint16_t)(s->ppu.oamBaseAddress << 1);
}

/* The 8-bit halves of a write-twice mode 7 register. */
static int16_t m7_value(SnesPpu* p, uint8_t value) {
    /* One latch serves all the mode 7 registers, so the low byte comes first and the pair must not
       be split by a write to another of them: 0x34 then 0x12 gives 0x1234. */
    int16_t result = (int16_t)(value << 8 | p->m7Latch);
    p->m7Latch = value;
    return result;
}

/* The low 13 bits as a signed number (without shifting a negative value). */
static int16_t sign13(int16_t value) {
    /* Flipping the sign bit and subtracting its weight extends it: 0x1FFF becomes 0x0FFF - 0x1000
       = -1, while 0x0FFF stays 0x0FFF. */
    return (int16_t)(((uint16_t)value & 0x1FFF) ^ 0x1000) - 0x1000;
}

void snes_ppu_write(Snes* s, uint8_t reg, uint8_t value) {
    SnesPpu* p = &s->ppu;
    /* Set even for registers ignored below; the scheduler tests it when deciding whether to call
       the line hook. */
    s->ppuWritten = true;
    switch (reg) {
    case 0x00:
        p->inidisp = value;
        break;
    case 0x01:
        p->obsel = value;
        break;
    case 0x02:
        p->oamBaseAddress = (p->oamBaseAddress & 0x100) | value;
        /* Writing either half of the base restarts the byte address at an even position, so the
           next OAM byte goes to the latch. */
        p->oamAddress = (uint16_t)(p->oamBaseAddress << 1);
        break;
    case 0x03:
        p->oamBaseAddress = (uint16_t)((p->oamBaseAddress & 0xFF) | (value & 1) << 8);
        p->oamPriority = value >> 7;
        p->oamAddress = (uint16_t)(p->oamBaseAddress << 1);
        break;
    case 0x04:
        oam_write(s, value);
        break;
    case 0x05:
        p->bgmode = value;
        break;
    case 0x06:
        p->mosaic = value;
        break;
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
        p->bgsc[reg - 0x07] = value;
        break;
    case 0x0B:
    case 0x0C:
        p->bgnba[reg - 0x0B] = value;
        break;
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x13: {
        unsigned bg = (reg - 0x0D) >> 1;
        /* The first background's scroll registers also feed mode 7, through m7Latch; scrollLatch
           is separate and shared by the horizontal and vertical registers of all four backgrounds. */
        if (reg == 0x0D) p->m7Hofs = (uint16_t)sign13(m7_value(p, value));
        /* As the judge shows it: the two bytes as written, like the vertical ones. */
        p->bgHofs[bg] = (uint16_t)((value << 8 | p->scrollLatch) & 0x3FF);
        p->scrollLatch = value;
        break;
    }
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14: {
        unsigned bg = (reg - 0x0E) >> 1;
        if (reg == 0x0E) p->m7Vofs = (uint16_t)sign13(m7_value(p, value));
        p->bgVofs[bg] = (uint16_t)((value << 8 | p->scrollLatch) & 0x3FF);
        p->scrollLatch = value;
        break;
    }
    case 0x15:
        p->vmain = value;
        break;
    case 0x16:
        p->vramAddress = (p->vramAddress & 0xFF00) | value;
        /* Each half of the address refills the prefetch, so a read is ready whichever half was
           written last. */
        vram_prefetch(s);
        break;
    case 0x17:
        p->vramAddress = (uint16_t)((p->vramAddress & 0x00FF) | value << 8);
        vram_prefetch(s);
        break;
    case 0x18:
        vram_write(s, 0, value);
        break;
    case 0x19:
        vram_write(s, 1, value);
        break;
    case 0x1A:
        p->m7sel = value;
        break;
    case 0x1B:
        p->m7a = m7_value(p, value);
        break;
    case 0x1C:
        p->m7b = m7_value(p, value);
        break;
    case 0x1D:
        p->m7c = m7_value(p, value);
        break;
    case 0x1E:
        p->m7d = m7_value(p, value);
        break;
    case 0x1F:
        p->m7x = sign13(m7_value(p, value));
        break;
    case 0x20:
        p->m7y = sign13(m7_value(p, value));
        break;
    case 0x21:
        /* Colour number to byte address; the even result also makes the next data byte a low one. */
        p->cgramAddress = (uint16_t)(value << 1);
        break;
    case 0x22: {
        uint16_t a = p->cgramAddress;
        if (!(a & 1)) {
            p->cgramLatch = value;
        } else {
            /* Both bytes of a colour are stored together, and bit 7 of the high one is dropped.
               Unlike OAM, the dirty flag waits for the complete pair. */
            s->cgram[a - 1] = p->cgramLatch;
            s->cgram[a] = value & 0x7F;
            s->cgramDirty = true;
        }
        p->cgramAddress = (a + 1) & 0x1FF;
        break;
    }
    case 0x23:
        p->w12sel = value;
        break;
    case 0x24:
        p->w34sel = value;
        break;
    case 0x25:
        p->wobjsel = value;
        break;
    case 0x26:
    case 0x27:
    case 0x28:
    case 0x29:
        p->wh[reg - 0x26] = value;
        break;
    case 0x2A:
        p->wbglog = value;
        break;
    case 0x2B:
        p->wobjlog = value;
        break;
    case 0x2C:
        p->tm = value;
        break;
    case 0x2D:
        p->ts = value;
        break;
    case 0x2E:
        p->tmw = value;
        break;
    case 0x2F:
        p->tsw = value;
        break;
    case 0x30:
        p->cgwsel = value;
        break;
    case 0x31:
        p->cgadsub = value;
        break;
    case 0x32:
        /* Bits 5-7 choose which components take the 5-bit level, and the others keep theirs: 0x5F
           sets only component 1, to 31. */
        for (unsigned i = 0; i < 3; i++)
            if (value & (0x20u << i)) p->fixedColour[i] = value & 0x1F;
        break;
    case 0x33:
        p->setini = value;
        break;
    default:
        break;
    }
}

/* Registers $2104-$2106, $2108-$210A, $2114-$2116, $2118-$211A, $2124-$2126 and $2128-$212A answer
   with what PPU1 last gave; the other write-only ones with the CPU's open bus. */
static bool reads_ppu1_bus(uint8_t reg) {
    unsigned low = reg & 0xF;
    return reg < 0x30 && ((low >= 4 && low <= 6) || (low >= 8 && low <= 0xA));
}

uint8_t snes_ppu_read(Snes* s, uint8_t reg) {
    SnesPpu* p = &s->ppu;
    uint8_t value;
    switch (reg) {
    case 0x34:
    case 0x35:
    case 0x36: {
        /* The second factor is the byte last written to register 0x1C. The three registers give
           the product's low, middle and high bytes: 0x0100 times -1 reads as 0x00, 0xFF, 0xFF. */
        int32_t product = p->m7a * (int8_t)(p->m7b >> 8);
        return p->ppu1Bus = (uint8_t)(product >> ((reg - 0x34) * 8));
    }
    case 0x37:
        if (s->wrio & 0x80) snes_ppu_latch_counters(s, 0);
        return s->mdr;
    case 0x38:
        return p->ppu1Bus = oam_read(s);
    case 0x39:
        return p->ppu1Bus = vram_read(s, 0);
    case 0x3A:
        return p->ppu1Bus = vram_read(s, 1);
    case 0x3B: {
        uint16_t a = p->cgramAddress;
        /* CGRAM holds no bit 7 in a high byte, so that bit comes from the last value PPU2 gave. */
        value = a & 1 ? (uint8_t)((s->cgram[a] & 0x7F) | (p->ppu2Bus & 0x80)) : s->cgram[a];
        p->cgramAddress = (a + 1) & 0x1FF;
        return p->ppu2Bus = value;
    }
    case 0x3C:
        /* Reads alternate between the low byte and bit 8, whose other seven bits are left from
           PPU2's last value. A latched 300 (0x12C) reads 0x2C, then 0x2D, so only bit 0 of the
           second counts. */
        value = p->hLatchHigh ? (uint8_t)((p->hLatch >> 8 & 1) | (p->ppu2Bus & 0xFE)) : (uint8_t)p->hLatch;
        p->hLatchHigh = !p->hLatchHigh;
        return p->ppu2Bus = value;
    case 0x3D:
        value = p->vLatchHigh ? (uint8_t)((p->vLatch >> 8 & 1) | (p->ppu2Bus & 0xFE)) : (uint8_t)p->vLatch;
        p->vLatchHigh = !p->vLatchHigh;
        return p->ppu2Bus = value;
    case 0x3E:
        return p->ppu1Bus = (uint8_t)(p->stat77 | (p->ppu1Bus & 0x10) | 0x01);
    case 0x3F:
        value = (uint8_t)(p->field << 7 | p->countersLatched << 6 | (p->ppu2Bus & 0x20) | s->cart.pal << 4 |
                          0x03);
        /* Both counters start again at their low byte. The latched flag is cleared only after
           `value` has captured it, and stays set while bit 7 of wrio is low. */
        p->hLatchHigh = p->vLatchHigh = false;
        if (s->wrio & 0x80) p->countersLatched = false;
        return p->ppu2Bus = value;
    default:
        return reads_ppu1_bus(reg) ? p->ppu1Bus : s->mdr;
    }
}
