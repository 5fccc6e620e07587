/* The memory map: LoROM, HiROM and ExHiROM cartridges, work RAM and its low mirror, save RAM, and
   the I/O areas, built once into the page table the CPU reads; accesses the table cannot serve
   directly come here. */
#include "snes_internal.h"

/* A ROM chip whose size is not a power of two answers the missing part with a mirror of its last
   smaller power-of-two part, repeatedly. */
static uint32_t rom_mirror(uint32_t offset, uint32_t size) {
    uint32_t base = 0, mask = 1u << 23;
    while (offset >= size) {
        while (!(offset & mask))
            mask >>= 1;
        offset -= mask;
        if (size > mask) {
            size -= mask;
            base += mask;
        }
        mask >>= 1;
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

static uint8_t page_speed(uint32_t page, bool fastRom) {
    uint32_t bank = page >> 3, off = (page & 7) << 13;
    bool fast = fastRom && (bank & 0x80);
    if (bank & 0x40) return fast ? 6 : 8;
    if (off < 0x2000 || off >= 0x6000) return off >= 0x8000 && fast ? 6 : 8;
    return 6; /* $2000-$5FFF: the slow path charges 12 for $4000-$41FF */
}

void snes_map_speed(Snes* s) {
    for (uint32_t page = 0; page < SNES_PAGES; page++)
        s->map.speed[page] = page_speed(page, s->fastRom);
}

void snes_map_build(Snes* s) {
    const SnesCartridge* cart = &s->cart;
    for (uint32_t page = 0; page < SNES_PAGES; page++) {
        uint32_t addr = page << SNES_PAGE_BITS, bank = addr >> 16, off = addr & 0xFFFF;
        uintptr_t read = 0, write = 0;
        int32_t offset;
        if ((bank & 0xFE) == 0x7E) {
            read = write = (uintptr_t)&s->wram[(bank & 1) << 16 | off] - addr;
        } else if ((bank & 0x40) == 0 && off < 0x2000) {
            read = write = (uintptr_t)&s->wram[off] - addr;
        } else if ((offset = sram_offset(cart, addr)) >= 0) {
            if (cart->sram && sram_offset(cart, addr + 0x1FFF) == offset + 0x1FFF)
                read = write = (uintptr_t)&cart->sram[offset] - addr;
        } else if ((offset = rom_offset(cart, addr)) >= 0 &&
                   rom_offset(cart, addr + 0x1FFF) == offset + 0x1FFF) {
            read = (uintptr_t)&cart->rom[offset] - addr;
        }
        s->map.read[page] = read;
        s->map.write[page] = write;
    }
    snes_map_speed(s);
}

/* The I/O of banks $00-$3F and $80-$BF below $8000, and everything without a direct pointer. */
static uint8_t bus_read(Snes* s, uint32_t addr, bool dma) {
    uint32_t bank = addr >> 16, off = addr & 0xFFFF;
    uintptr_t page = s->map.read[addr >> SNES_PAGE_BITS];
    if (page) return *(const uint8_t*)(page + addr);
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

static void bus_write(Snes* s, uint32_t addr, uint8_t value, bool dma) {
    uint32_t bank = addr >> 16, off = addr & 0xFFFF;
    uintptr_t page = s->map.write[addr >> SNES_PAGE_BITS];
    if (page) {
        *(uint8_t*)(page + addr) = value;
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

static void charge(Snes* s, uint32_t addr) {
    uint32_t off = addr & 0xFFFF;
    bool slowIo = (addr & 0x400000) == 0 && off >= 0x4000 && off < 0x4200;
    s->clock += slowIo ? 12 : s->map.speed[addr >> SNES_PAGE_BITS];
    if (s->clock >= s->nextEvent) snes_sync(s);
}

uint8_t snes_cpu_read_slow(Snes* s, uint32_t addr, uint8_t openBus) {
    s->mdr = openBus;
    charge(s, addr);
    return s->mdr = bus_read(s, addr, false);
}

void snes_cpu_write_slow(Snes* s, uint32_t addr, uint8_t value) {
    charge(s, addr);
    s->mdr = value;
    bus_write(s, addr, value, false);
}

/* One byte through the page table or the slow path. */
static uint8_t cpu_read(Snes* s, uint32_t addr, uint8_t openBus) {
    uintptr_t page = s->map.read[addr >> SNES_PAGE_BITS];
    if (!page) return snes_cpu_read_slow(s, addr, openBus);
    s->clock += s->map.speed[addr >> SNES_PAGE_BITS];
    return *(const uint8_t*)(page + addr);
}

static void cpu_write(Snes* s, uint32_t addr, uint8_t value) {
    uintptr_t page = s->map.write[addr >> SNES_PAGE_BITS];
    if (!page) {
        snes_cpu_write_slow(s, addr, value);
        return;
    }
    s->clock += s->map.speed[addr >> SNES_PAGE_BITS];
    *(uint8_t*)(page + addr) = value;
}

uint16_t snes_cpu_read16_slow(Snes* s, uint32_t addr, uint32_t wrap, uint8_t openBus) {
    uint8_t lo = cpu_read(s, addr, openBus);
    return (uint16_t)(lo | cpu_read(s, (addr + 1) & wrap, lo) << 8);
}

void snes_cpu_write16_slow(Snes* s, uint32_t addr, uint32_t wrap, uint32_t value, bool highFirst) {
    if (highFirst) cpu_write(s, (addr + 1) & wrap, (uint8_t)(value >> 8));
    cpu_write(s, addr, (uint8_t)value);
    if (!highFirst) cpu_write(s, (addr + 1) & wrap, (uint8_t)(value >> 8));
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
    int32_t offset = sram_offset(&s->cart, addr);
    if (offset >= 0) return s->cart.sram ? s->cart.sram[offset] : s->mdr;
    offset = rom_offset(&s->cart, addr);
    if (offset >= 0) return s->cart.rom[offset];
    return s->mdr;
}

uint8_t snes_read_b(Snes* s, uint8_t reg) {
    if (reg >= 0x40 && reg < 0x80) return snes_apu_read(s, reg & 3);
    if (reg == 0x80) {
        uint8_t value = s->wram[s->wramAddress];
        s->wramAddress = (s->wramAddress + 1) & 0x1FFFF;
        return value;
    }
    if (reg < 0x40) return snes_ppu_read(s, reg);
    return s->mdr;
}

void snes_write_b(Snes* s, uint8_t reg, uint8_t value) {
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
