/*
 * Builds a cartridge image in memory, powers a console on with it, and gives tests direct ways to
 * write memory, access registers, run one instruction or run a DMA. The constructor fills the
 * vectors, a test may patch the ROM, and power then hands the image to the machine, so it comes
 * before poking or stepping. readIo and writeIo take the CPU's slow path, while setIo calls the
 * register handlers directly.
 */
#include "machine.h"

#include <climits>
#include <sstream>

// The ROM must reach the vectors: 64 KiB does for LoROM and HiROM, but ExHiROM needs at least
// $410000 bytes, as romOffset adds $400000.
TestMachine::TestMachine(SnesMapping mapping, size_t romSize, size_t sramSize)
    : rom(romSize, 0), sram(sramSize, 0), mapping(mapping) {
    // Every vector points at a distinct address, so a test sees which was taken.
    for (unsigned v = 0xFFE0; v < 0x10000; v += 2)
        setVector((uint16_t)v, (uint16_t)(0x9000 + (v & 0x1F) * 0x10));
}

size_t TestMachine::romOffset(uint16_t addr) const {
    return mapping == SNES_LOROM ? addr - 0x8000u : addr + (mapping == SNES_EXHIROM ? 0x400000u : 0u);
}

void TestMachine::setVector(uint16_t vector, uint16_t target) {
    rom[romOffset(vector)] = (uint8_t)target;
    rom[romOffset(vector) + 1] = (uint8_t)(target >> 8);
}

void TestMachine::power() {
    SnesCartridge cart{};
    cart.rom = rom.data();
    cart.romSize = (uint32_t)rom.size();
    cart.mapping = mapping;
    cart.sram = sram.empty() ? nullptr : sram.data();
    cart.sramSize = (uint32_t)sram.size();
    cart.pal = pal;
    snes_power(s.get(), &cart);
}

void TestMachine::poke(uint32_t addr, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); i++) {
        uint32_t a = (addr + (uint32_t)i) & 0xFFFFFF;
        // The map entry is biased, so the full address is added to it and not the offset in the
        // page; zero means no direct memory here.
        uintptr_t page = s->map.write[a >> SNES_PAGE_BITS];
        if (page)
            *(uint8_t*)(page + a) = bytes[i];
        else
            snes_cpu_write_slow(s.get(), a, bytes[i]);
    }
}

int TestMachine::step() {
    // Starting from 0 makes the clock itself the result, but the position in the line is lost.
    s->clock = 0;
    s->nextEvent = INT32_MAX;
    s->budget = 1;
    s->precise = true;
    snes_cpu_run(s.get());
    return s->clock;
}

uint8_t TestMachine::readIo(uint16_t addr) {
    return snes_cpu_read_slow(s.get(), addr, s->mdr);
}

void TestMachine::writeIo(uint16_t addr, uint8_t value) {
    snes_cpu_write_slow(s.get(), addr, value);
}

void TestMachine::setIo(uint16_t addr, uint8_t value) {
    if ((addr & 0xFF00) == 0x2100)
        snes_write_b(s.get(), (uint8_t)addr, value);
    else if ((addr & 0xFF80) == 0x4300)
        snes_dma_reg_write(s.get(), addr, value);
    else
        snes_system_write(s.get(), addr, value);
}

void TestMachine::startDma(uint8_t channels) {
    writeIo(0x420B, channels);
    uint8_t pending = s->dmaPending;
    // Taken out and cleared first, so the request does not stay behind for a later CPU run.
    s->dmaPending = 0;
    snes_dma_run(s.get(), pending, 8);
}

// A word that is not hexadecimal makes stoul throw; one above FF keeps only its low byte.
std::vector<uint8_t> hexBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        bytes.push_back((uint8_t)std::stoul(word, nullptr, 16));
    return bytes;
}
