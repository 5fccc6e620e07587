/* The memory map: LoROM, HiROM and ExHiROM cartridges, work RAM and its low mirror, save RAM, and
   the I/O areas, built once into the page table the CPU reads; accesses the table cannot serve
   directly come here. */
#include "snes_internal.h"
#include "placement.h"

/* A ROM chip whose size is not a power of two answers the missing part with a mirror of its last
   smaller power-of-two part, repeatedly. Building the page table asks this some thousand times. */
static uint32_t rom_mirror(uint32_t offset, uint32_t size) {
    if (!(size & (size - 1))) return offset & (size - 1);
    uint32_t base = 0;
    while (offset >= size) {
        uint32_t mask = 0x80000000u >> __builtin_clz(offset); /* the highest bit set */
        offset -= mask;
        if (size > mask) {
            size -= mask;
            base += mask;
        }
    }
    return base + offset;
}

/* The ROM offset the address selects, or -1 where the cartridge puts no ROM:
   LoROM: $8000-$FFFF of every bank, 32 KiB a bank;
   HiROM: $8000-$FFFF of banks $00-$3F and $80-$BF, all of banks $40-$7F and $C0-$FF, 64 KiB a bank;
   ExHiROM: as HiROM, banks $80-$FF with the first 4 MiB, banks $00-$7F with the rest. */
static int32_t rom_offset(const SnesCartridge* cart, uint32_t addr) {
    uint32_t bank = addr >> 16, off = addr & 0xFFFF, offset;
    if (!cart->romSize || (bank & 0xFE) == 0x7E) return -1;
    if (cart->mapping == SNES_LOROM) {
        if (off < 0x8000) return -1;
        offset = (bank & 0x7F) << 15 | (off & 0x7FFF);
    } else {
        if (off < 0x8000 && (bank & 0x40) == 0) return -1;
        offset = (bank & 0x3F) << 16 | off;
        if (cart->mapping == SNES_EXHIROM && !(bank & 0x80)) offset |= 0x400000;
    }
    return (int32_t)rom_mirror(offset, cart->romSize);
}

/* The save RAM offset the address selects, or -1. LoROM: banks $70-$7D and $F0-$FF, $0000-$7FFF
   (all of the bank when the ROM has at most 2 MiB). HiROM: $6000-$7FFF of banks $10-$3F and
   $90-$BF, 8 KiB a bank. ExHiROM: $6000-$7FFF of banks $20-$3F and $A0-$BF, and $0000-$7FFF of
   banks $70-$7D. Smaller save RAM repeats. */
static int32_t sram_offset(const SnesCartridge* cart, uint32_t addr) {
    uint32_t bank = addr >> 16, off = addr & 0xFFFF, offset;
    if (!cart->sramSize || (bank & 0xFE) == 0x7E) return -1;
    bool lowBanks = (bank & 0x70) == 0x70;
    if (cart->mapping == SNES_LOROM) {
        if (!lowBanks) return -1;
        if (cart->romSize > 0x200000) {
            if (off >= 0x8000) return -1;
            offset = (bank & 0x0F) << 15 | off;
        } else {
            offset = (bank & 0x0F) << 16 | off;
        }
    } else if (cart->mapping == SNES_EXHIROM && lowBanks && !(bank & 0x80) && off < 0x8000) {
        offset = (bank & 0x0F) << 15 | off;
    } else {
        uint32_t first = cart->mapping == SNES_HIROM ? 0x10 : 0x20;
        if ((bank & 0x7F) < first || (bank & 0x7F) >= 0x40 || (off & 0xE000) != 0x6000) return -1;
        offset = (bank & 0x3F) << 13 | (off & 0x1FFF);
    }
    return (int32_t)rom_mirror(offset, cart->sramSize);
}

/* A page's speed: its second half is ROM in every bank, with FastROM in banks $80-$FF; the first
   half of banks $00-$3F and $80-$BF is charged by snes_access_cycles. */
static uint8_t page_speed(uint32_t page, bool fastRom) {
    return fastRom && (page & 0x100) && (page & 0x81) ? 6 : 8;
}

IWRAM_CODE uint32_t snes_access_cycles(const Snes* s, uint32_t addr) {
    uint32_t off = addr & 0xFFFF;
    if (addr & 0x408000) return s->map.speed[addr >> SNES_PAGE_BITS];
    if (off < 0x2000 || off >= 0x6000) return 8;
    return off >= 0x4000 && off < 0x4200 ? 12 : 6;
}

void snes_map_speed(Snes* s) {
    for (uint32_t page = 0; page < SNES_PAGES; page++)
        s->map.speed[page] = page_speed(page, s->fastRom);
#if SNES_TRANSLATES
    snes_translate_flush(s); /* translated code has the speeds in it */
#endif
}

/* Whether the 32 KiB from addr lie in one run of `of`'s offsets. */
static bool contiguous(int32_t (*of)(const SnesCartridge*, uint32_t), const SnesCartridge* cart,
                       uint32_t addr, int32_t offset) {
    for (uint32_t step = 0x1FFF; step < 0x8000; step += 0x2000)
        if (of(cart, addr + step) != offset + (int32_t)step) return false;
    return true;
}

void snes_map_build(Snes* s) {
    const SnesCartridge* cart = &s->cart;
    for (uint32_t page = 0; page < SNES_PAGES; page++) {
        uint32_t addr = page << SNES_PAGE_BITS, bank = addr >> 16, off = addr & 0xFFFF;
        uintptr_t read = 0, write = 0;
        int32_t offset;
        if ((bank & 0xFE) == 0x7E) {
            read = write = (uintptr_t)&s->wram[(bank & 1) << 16 | off] - addr;
        } else if ((bank & 0x40) == 0 && off < 0x8000) {
            /* work RAM's mirror, I/O and save RAM in 8 KiB parts: snes_low_wram and the slow path */
        } else if ((offset = sram_offset(cart, addr)) >= 0) {
            if (cart->sram && contiguous(sram_offset, cart, addr, offset))
                read = write = (uintptr_t)&cart->sram[offset] - addr;
        } else if ((offset = rom_offset(cart, addr)) >= 0 &&
                   (cart->romSize % 0x8000 == 0 || contiguous(rom_offset, cart, addr, offset))) {
            /* A ROM of whole 32 KiB parts mirrors by whole pages: every page is in one run. */
            read = (uintptr_t)&cart->rom[offset] - addr;
        }
        s->map.read[page] = read;
        s->map.write[page] = write;
    }
    snes_map_speed(s);
}

/* The I/O of banks $00-$3F and $80-$BF below $8000, and everything without a direct pointer. */
static IWRAM_CODE uint8_t bus_read(Snes* s, uint32_t addr, bool dma) {
    uint32_t bank = addr >> 16, off = addr & 0xFFFF;
    uintptr_t page = s->map.read[addr >> SNES_PAGE_BITS];
    if (page) return *(const uint8_t*)(page + addr);
    if (snes_low_wram(addr)) return s->wram[off];
    if ((bank & 0x40) == 0 && off < 0x6000) {
        if ((off & 0xFF00) == 0x2100) return dma ? s->mdr : snes_read_b(s, (uint8_t)off);
        if (off == 0x4016 || off == 0x4017 || (off >= 0x4200 && off < 0x4220))
            return snes_system_read(s, (uint16_t)off);
        if ((off & 0xFF80) == 0x4300) return dma ? s->mdr : snes_dma_reg_read(s, (uint16_t)off);
        return s->mdr;
    }
    int32_t offset = sram_offset(&s->cart, addr);
    if (offset >= 0) return s->cart.sram ? s->cart.sram[offset] : s->mdr;
    offset = rom_offset(&s->cart, addr);
    if (offset >= 0) return s->cart.rom[offset];
    return s->mdr;
}

static IWRAM_CODE void bus_write(Snes* s, uint32_t addr, uint8_t value, bool dma) {
    uint32_t bank = addr >> 16, off = addr & 0xFFFF;
    uintptr_t page = s->map.write[addr >> SNES_PAGE_BITS];
    if (page) {
        *(uint8_t*)(page + addr) = value;
        return;
    }
    if (snes_low_wram(addr)) {
        s->wram[off] = value;
        return;
    }
    if ((bank & 0x40) == 0 && off < 0x6000) {
        if (dma && ((off & 0xFF00) == 0x2100 || (off & 0xFF80) == 0x4300)) return;
        if ((off & 0xFF00) == 0x2100)
            snes_write_b(s, (uint8_t)off, value);
        else if (off == 0x4016 || (off >= 0x4200 && off < 0x4220))
            snes_system_write(s, (uint16_t)off, value);
        else if ((off & 0xFF80) == 0x4300)
            snes_dma_reg_write(s, (uint16_t)off, value);
        return;
    }
    int32_t offset = sram_offset(&s->cart, addr);
    if (offset >= 0 && s->cart.sram) s->cart.sram[offset] = value;
}

static IWRAM_CODE void charge(Snes* s, uint32_t addr) {
    s->clock += (int32_t)snes_access_cycles(s, addr);
    if (s->clock >= s->nextEvent) snes_sync(s);
}

IWRAM_CODE uint8_t snes_cpu_read_slow(Snes* s, uint32_t addr, uint8_t openBus) {
    s->mdr = openBus;
    charge(s, addr);
    return s->mdr = bus_read(s, addr, false);
}

IWRAM_CODE void snes_cpu_write_slow(Snes* s, uint32_t addr, uint8_t value) {
    charge(s, addr);
    s->mdr = value;
    bus_write(s, addr, value, false);
}

/* One byte through the page table, work RAM's mirror or the slow path. */
IWRAM_CODE uint8_t snes_cpu_read(Snes* s, uint32_t addr, uint8_t openBus) {
    uintptr_t page = s->map.read[addr >> SNES_PAGE_BITS];
    if (page) {
        s->clock += s->map.speed[addr >> SNES_PAGE_BITS];
        return *(const uint8_t*)(page + addr);
    }
    if (snes_low_wram(addr)) {
        s->clock += 8;
        return s->wram[addr & 0x1FFF];
    }
    return snes_cpu_read_slow(s, addr, openBus);
}

IWRAM_CODE void snes_cpu_write(Snes* s, uint32_t addr, uint8_t value) {
    uintptr_t page = s->map.write[addr >> SNES_PAGE_BITS];
    if (page) {
        s->clock += s->map.speed[addr >> SNES_PAGE_BITS];
        *(uint8_t*)(page + addr) = value;
    } else if (snes_low_wram(addr)) {
        s->clock += 8;
        s->wram[addr & 0x1FFF] = value;
    } else {
        snes_cpu_write_slow(s, addr, value);
    }
}

IWRAM_CODE uint16_t snes_cpu_read16_slow(Snes* s, uint32_t addr, uint32_t wrap, uint8_t openBus) {
    uint8_t lo = snes_cpu_read(s, addr, openBus);
    return (uint16_t)(lo | snes_cpu_read(s, (addr + 1) & wrap, lo) << 8);
}

IWRAM_CODE void snes_cpu_write16_slow(Snes* s, uint32_t addr, uint32_t wrap, uint32_t value, bool highFirst) {
    if (highFirst) snes_cpu_write(s, (addr + 1) & wrap, (uint8_t)(value >> 8));
    snes_cpu_write(s, addr, (uint8_t)value);
    if (!highFirst) snes_cpu_write(s, (addr + 1) & wrap, (uint8_t)(value >> 8));
}

uint8_t snes_dma_read_a(Snes* s, uint32_t addr) {
    return bus_read(s, addr, true);
}

void snes_dma_write_a(Snes* s, uint32_t addr, uint8_t value) {
    bus_write(s, addr, value, true);
}

uint8_t snes_peek(const Snes* s, uint32_t addr) {
    uintptr_t page = s->map.read[addr >> SNES_PAGE_BITS];
    if (page) return *(const uint8_t*)(page + addr);
    if (snes_low_wram(addr)) return s->wram[addr & 0x1FFF];
    int32_t offset = sram_offset(&s->cart, addr);
    if (offset >= 0) return s->cart.sram ? s->cart.sram[offset] : s->mdr;
    offset = rom_offset(&s->cart, addr);
    if (offset >= 0) return s->cart.rom[offset];
    return s->mdr;
}

IWRAM_CODE uint8_t snes_read_b(Snes* s, uint8_t reg) {
    if (reg >= 0x40 && reg < 0x80) return snes_apu_read(s, reg & 3);
    if (reg == 0x80) {
        uint8_t value = s->wram[s->wramAddress];
        s->wramAddress = (s->wramAddress + 1) & 0x1FFFF;
        return value;
    }
    if (reg < 0x40) return snes_ppu_read(s, reg);
    return s->mdr;
}

IWRAM_CODE void snes_write_b(Snes* s, uint8_t reg, uint8_t value) {
    if (reg < 0x40) {
        snes_ppu_write(s, reg, value);
    } else if (reg < 0x80) {
        snes_apu_write(s, reg & 3, value);
    } else if (reg == 0x80) {
        s->wram[s->wramAddress] = value;
        s->wramAddress = (s->wramAddress + 1) & 0x1FFFF;
    } else if (reg == 0x81) {
        s->wramAddress = (s->wramAddress & 0x1FF00) | value;
    } else if (reg == 0x82) {
        s->wramAddress = (s->wramAddress & 0x100FF) | (uint32_t)value << 8;
    } else if (reg == 0x83) {
        s->wramAddress = (s->wramAddress & 0x0FFFF) | (uint32_t)(value & 1) << 16;
    }
}
