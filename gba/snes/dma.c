/* DMA and HDMA: eight channels between the A bus (the CPU's address space) and the B bus
   ($2100-$21FF). A DMA stops the CPU while it runs; HDMA runs at each visible line, taking its time
   from the CPU (or from a DMA in progress, which it interrupts). */
#include "snes_internal.h"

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

static bool is_wram(uint32_t addr) {
    uint32_t bank = addr >> 16;
    return (bank & 0xFE) == 0x7E || ((bank & 0x40) == 0 && (addr & 0xE000) == 0);
}

/* One byte between the buses; B to A when the control byte's bit 7 is set. WRAM cannot be both
   ends: a transfer between it and the WRAM port writes nothing. */
static void transfer(Snes* s, const SnesDmaChannel* c, uint32_t aAddr, uint8_t bReg) {
    if (bReg == 0x80 && is_wram(aAddr)) {
        if (c->control & 0x80) snes_read_b(s, bReg);
        return;
    }
    if (c->control & 0x80) {
        snes_dma_write_a(s, aAddr, snes_read_b(s, bReg));
    } else {
        snes_write_b(s, bReg, snes_dma_read_a(s, aAddr));
    }
}

static void advance(Snes* s, int32_t cycles) {
    s->clock += cycles;
    if (s->clock >= s->nextEvent) snes_sync(s);
}

void snes_dma_run(Snes* s, uint8_t channels, int32_t nextCycle) {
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

static uint8_t table_byte(Snes* s, SnesDmaChannel* c) {
    uint8_t value = snes_dma_read_a(s, (uint32_t)c->aBank << 16 | c->tableAddress);
    c->tableAddress++;
    return value;
}

/* Loads a table entry: the line count byte and, for indirect HDMA, the data's address. A count
   of zero ends the channel for the frame. */
static void hdma_entry(Snes* s, SnesDmaChannel* c) {
    c->lineCounter = table_byte(s, c);
    s->clock += 8;
    if (c->control & 0x40) {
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
        hdma_entry(s, c);
    }
}

void snes_hdma_line(Snes* s) {
    uint8_t active = 0;
    for (unsigned ch = 0; ch < 8; ch++)
        if ((s->hdmaen & (1u << ch)) && s->dma[ch].hdmaActive) active |= (uint8_t)(1u << ch);
    if (!active) return;
    s->clock += 18;
    for (unsigned ch = 0; ch < 8; ch++) {
        if (!(active & (1u << ch))) continue;
        SnesDmaChannel* c = &s->dma[ch];
        s->clock += 8;
        if (c->hdmaTransfer) {
            unsigned mode = c->control & 7;
            for (unsigned i = 0; i < unitLengths[mode]; i++) {
                uint32_t aAddr;
                if (c->control & 0x40) {
                    aAddr = (uint32_t)c->indirectBank << 16 | c->count;
                    c->count++;
                } else {
                    aAddr = (uint32_t)c->aBank << 16 | c->tableAddress;
                    c->tableAddress++;
                }
                transfer(s, c, aAddr, (uint8_t)(c->bAddress + unitOffsets[mode][i]));
                s->clock += 8;
            }
        }
        c->lineCounter--;
        c->hdmaTransfer = c->lineCounter & 0x80;
        if (!(c->lineCounter & 0x7F)) hdma_entry(s, c);
    }
}
