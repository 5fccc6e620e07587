/* DMA and HDMA: eight channels between the A bus (the CPU's address space) and the B bus
   ($2100-$21FF). A DMA stops the CPU while it runs; HDMA runs at each visible line, taking its time
   from the CPU (or from a DMA in progress, which it interrupts). */
#include "snes_internal.h"
#include "placement.h"

/* The B-bus offsets of one transfer unit, by transfer mode. */
static const uint8_t unitOffsets[8][4] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
    {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
};
static const uint8_t unitLengths[8] = {1, 2, 2, 4, 4, 4, 2, 4};

uint8_t snes_dma_reg_read(Snes* s, uint16_t addr) {
    const SnesDmaChannel* c = &s->dma[(addr >> 4) & 7];
    switch (addr & 0xF) {
    case 0x0:
        return c->control;
    case 0x1:
        return c->bAddress;
    case 0x2:
        return (uint8_t)c->aAddress;
    case 0x3:
        return (uint8_t)(c->aAddress >> 8);
    case 0x4:
        return c->aBank;
    case 0x5:
        return (uint8_t)c->count;
    case 0x6:
        return (uint8_t)(c->count >> 8);
    case 0x7:
        return c->indirectBank;
    case 0x8:
        return (uint8_t)c->tableAddress;
    case 0x9:
        return (uint8_t)(c->tableAddress >> 8);
    case 0xA:
        return c->lineCounter;
    case 0xB:
    case 0xF:
        return c->unused;
    default:
        return s->mdr;
    }
}

void snes_dma_reg_write(Snes* s, uint16_t addr, uint8_t value) {
    SnesDmaChannel* c = &s->dma[(addr >> 4) & 7];
    switch (addr & 0xF) {
    case 0x0:
        c->control = value;
        break;
    case 0x1:
        c->bAddress = value;
        break;
    case 0x2:
        c->aAddress = (c->aAddress & 0xFF00) | value;
        break;
    case 0x3:
        c->aAddress = (uint16_t)((c->aAddress & 0x00FF) | value << 8);
        break;
    case 0x4:
        c->aBank = value;
        break;
    case 0x5:
        c->count = (c->count & 0xFF00) | value;
        break;
    case 0x6:
        c->count = (uint16_t)((c->count & 0x00FF) | value << 8);
        break;
    case 0x7:
        c->indirectBank = value;
        break;
    case 0x8:
        c->tableAddress = (c->tableAddress & 0xFF00) | value;
        break;
    case 0x9:
        c->tableAddress = (uint16_t)((c->tableAddress & 0x00FF) | value << 8);
        break;
    case 0xA:
        c->lineCounter = value;
        break;
    case 0xB:
    case 0xF:
        c->unused = value;
        break;
    default:
        break;
    }
}

static inline bool is_wram(uint32_t addr) {
    uint32_t bank = addr >> 16;
    return (bank & 0xFE) == 0x7E || ((bank & 0x40) == 0 && (addr & 0xE000) == 0);
}

/* One byte between the buses; B to A when the control byte's bit 7 is set. WRAM cannot be both
   ends: a transfer between it and the WRAM port writes nothing. */
static IWRAM_CODE void transfer(Snes* s, const SnesDmaChannel* c, uint32_t aAddr, uint8_t bReg) {
    if (bReg == 0x80 && is_wram(aAddr)) {
        if (c->control & 0x80) snes_read_b(s, bReg);
        return;
    }
    if (c->control & 0x80) {
        snes_dma_write_a(s, aAddr, snes_read_b(s, bReg));
    } else {
        uintptr_t page = s->map.read[aAddr >> SNES_PAGE_BITS];
        snes_write_b(s, bReg, page ? *(const uint8_t*)(page + aAddr) : snes_dma_read_a(s, aAddr));
    }
}

static IWRAM_CODE void advance(Snes* s, int32_t cycles) {
    s->clock += cycles;
    if (s->clock >= s->nextEvent) snes_sync(s);
}

/* The bytes of an A-to-B transfer into the PPU's ports that come before the next event, read
   straight from a page of ROM or RAM: the same writes, bus cycles and clock as byte by byte,
   with the event's time looked at once. Returns the bytes moved (0: the slow way, byte by byte). */
static IWRAM_CODE uint32_t transfer_run(Snes* s, SnesDmaChannel* c, unsigned mode, unsigned* index) {
    uint32_t addr = (uint32_t)c->aBank << 16 | c->aAddress, page = addr >> SNES_PAGE_BITS;
    /* the WRAM port, one register, from anything but work RAM itself */
    bool wramPort = c->bAddress == 0x80 && unitOffsets[mode][3] == 0 && !is_wram(addr);
    if ((c->control & 0x80) || (!wramPort && c->bAddress + unitOffsets[mode][3] >= 0x40)) return 0;
    uintptr_t base = s->map.read[page];
    uint32_t in = addr & ((1u << SNES_PAGE_BITS) - 1), size = (1u << SNES_PAGE_BITS);
    if (!base && snes_low_wram(addr)) {
        base = (uintptr_t)s->wram - (addr & ~0x1FFFu);
        in = addr & 0x1FFF;
        size = 0x2000;
    }
    int32_t before = s->nextEvent - s->clock;
    if (!base || before <= 0) return 0;
    int32_t step = c->control & 0x08 ? 0 : c->control & 0x10 ? -1 : 1;
    uint32_t n = c->count ? c->count : 0x10000;
    uint32_t room = step > 0 ? size - in : step < 0 ? in + 1 : n;
    uint32_t events = ((uint32_t)before + 7) / 8; /* the byte after which the event is due */
    if (n > room) n = room;
    if (n > events) n = events;
    const uint8_t* src = (const uint8_t*)(base + addr);
    unsigned i = *index;
    uint32_t k = 0;
    if (wramPort) {
        uint32_t a = s->wramAddress;
        if (step == 0) {
            for (uint32_t part; k < n; k += part, a = (a + part) & 0x1FFFF) {
                part = n - k < 0x20000 - a ? n - k : 0x20000 - a;
                __builtin_memset(s->wram + a, *src, part);
            }
        } else {
            for (; k < n; k++, src += step, a = (a + 1) & 0x1FFFF)
                s->wram[a] = *src;
        }
        s->wramAddress = a;
        i += k;
    } else if (unitOffsets[mode][3] == 0 && (c->bAddress == 0x04 || c->bAddress == 0x22)) {
        (c->bAddress == 0x04 ? snes_ppu_oam_bytes : snes_ppu_cgram_bytes)(s, src, step, n);
        k = n;
        i += n;
    } else if (unitOffsets[mode][3] == 0 && (c->bAddress & 0xFE) == 0x18) {
        k = snes_ppu_vram_bytes(s, src, step, n, c->bAddress & 1);
        i += k;
        src += step * (int32_t)k;
    } else if (mode == 1 && c->bAddress == 0x18) {
        /* whole words from a low byte on */
        if (i & 1) snes_ppu_write(s, 0x19, *src), src += step, i++, k++;
        uint32_t words = snes_ppu_vram_words(s, src, step, (n - k) / 2);
        i += 2 * words;
        k += 2 * words;
        src += 2 * step * (int32_t)words;
    }
    for (; k < n; k++, i++, src += step)
        snes_ppu_write(s, (uint8_t)(c->bAddress + unitOffsets[mode][i & 3]), *src);
    *index = i;
    c->aAddress = (uint16_t)(c->aAddress + step * (int32_t)n);
    c->count = (uint16_t)(c->count - n);
    advance(s, (int32_t)(8 * n));
    return n;
}

IWRAM_CODE void snes_dma_run(Snes* s, uint8_t channels, int32_t nextCycle) {
    if (!channels) return;
    /* The start waits for a tick of the 8-cycle DMA clock, then 10 cycles, 8 a channel and 8 a
       byte (measured against the judge). */
    uint32_t start = snes_now(s);
    advance(s, (int32_t)((SNES_DMA_CLOCK_PHASE - start) & 7) + 10);
    for (unsigned ch = 0; ch < 8; ch++) {
        if (!(channels & (1u << ch))) continue;
        SnesDmaChannel* c = &s->dma[ch];
        advance(s, 8);
        unsigned mode = c->control & 7, index = 0;
        do {
            if (transfer_run(s, c, mode, &index)) continue;
            transfer(s, c, (uint32_t)c->aBank << 16 | c->aAddress,
                     (uint8_t)(c->bAddress + unitOffsets[mode][index & 3]));
            index++;
            if (!(c->control & 0x08))
                c->aAddress = (uint16_t)(c->control & 0x10 ? c->aAddress - 1 : c->aAddress + 1);
            c->count--;
            advance(s, 8);
        } while (c->count != 0);
    }
    /* The CPU's interrupted cycle ends a whole number of its lengths after the transfer began. */
    int32_t spent = (int32_t)(snes_now(s) - start);
    advance(s, nextCycle - spent % nextCycle);
}

static IWRAM_CODE uint8_t table_byte(Snes* s, SnesDmaChannel* c) {
    uint8_t value = snes_dma_read_a(s, (uint32_t)c->aBank << 16 | c->tableAddress);
    c->tableAddress++;
    return value;
}

/* Loads a table entry: the line count byte and, for indirect HDMA, the data's address. A count
   of zero ends the channel for the frame; an indirect channel that ends while it is the highest
   one running reads only one byte of the address, into its high byte (as the judge shows). */
static IWRAM_CODE void hdma_entry(Snes* s, SnesDmaChannel* c, bool highest) {
    c->lineCounter = table_byte(s, c);
    s->clock += 8;
    if ((c->control & 0x40) && !c->lineCounter && highest) {
        c->count = (uint16_t)(table_byte(s, c) << 8);
        s->clock += 8;
    } else if (c->control & 0x40) {
        uint8_t lo = table_byte(s, c);
        uint8_t hi = table_byte(s, c);
        c->count = (uint16_t)(lo | hi << 8);
        s->clock += 16;
    }
    c->hdmaActive = c->lineCounter != 0;
    c->hdmaTransfer = true;
}

void snes_hdma_init(Snes* s) {
    for (unsigned ch = 0; ch < 8; ch++)
        s->dma[ch].hdmaActive = false;
    if (!s->hdmaen) return;
    s->clock += 18;
    for (unsigned ch = 0; ch < 8; ch++) {
        if (!(s->hdmaen & (1u << ch))) continue;
        SnesDmaChannel* c = &s->dma[ch];
        c->tableAddress = c->aAddress;
        hdma_entry(s, c, false);
    }
}

IWRAM_CODE void snes_hdma_line(Snes* s) {
    if (!s->hdmaen) return;
    /* The channels' loops stop after the highest one enabled. */
    unsigned active = 0;
    for (unsigned ch = 0, m = s->hdmaen; m; ch++, m >>= 1)
        if ((m & 1) && s->dma[ch].hdmaActive) active |= 1u << ch;
    if (!active) return;
    s->clock += 18;
    for (unsigned ch = 0, m = active; m; ch++, m >>= 1) {
        if (!(m & 1)) continue;
        SnesDmaChannel* c = &s->dma[ch];
        s->clock += 8;
        if (c->hdmaTransfer) {
            unsigned mode = c->control & 7, length = unitLengths[mode];
            const uint8_t* offsets = unitOffsets[mode];
            bool indirect = c->control & 0x40;
            uint32_t aAddr = indirect ? (uint32_t)c->indirectBank << 16 | c->count
                                      : (uint32_t)c->aBank << 16 | c->tableAddress;
            uintptr_t page = s->map.read[aAddr >> SNES_PAGE_BITS];
            /* The usual unit: from one ROM or RAM page into the PPU's ports (a unit reaches at
               most 3 past its register), written straight. */
            if (page && !(c->control & 0x80) && c->bAddress < 0x40 - 3 &&
                (aAddr & ((1u << SNES_PAGE_BITS) - 1)) + length <= (1u << SNES_PAGE_BITS)) {
                const uint8_t* src = (const uint8_t*)(page + aAddr);
                for (unsigned i = 0; i < length; i++) {
                    snes_ppu_write(s, (uint8_t)(c->bAddress + offsets[i]), src[i]);
                    s->clock += 8;
                }
                if (indirect)
                    c->count = (uint16_t)(c->count + length);
                else
                    c->tableAddress = (uint16_t)(c->tableAddress + length);
            } else {
                for (unsigned i = 0; i < length; i++) {
                    if (indirect) {
                        aAddr = (uint32_t)c->indirectBank << 16 | c->count;
                        c->count++;
                    } else {
                        aAddr = (uint32_t)c->aBank << 16 | c->tableAddress;
                        c->tableAddress++;
                    }
                    transfer(s, c, aAddr, (uint8_t)(c->bAddress + offsets[i]));
                    s->clock += 8;
                }
            }
        }
        c->lineCounter--;
        c->hdmaTransfer = c->lineCounter & 0x80;
        if (!(c->lineCounter & 0x7F)) hdma_entry(s, c, !(m >> 1));
    }
}
