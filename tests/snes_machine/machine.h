// A SNES machine with a ROM built in memory, for tests that poke state and run it.
#pragma once

#include "snes_internal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TestMachine {
    // ROM bytes, no header; LoROM puts $00:8000 at offset 0, HiROM at offset $8000.
    std::vector<uint8_t> rom;
    std::vector<uint8_t> sram;
    SnesMapping mapping = SNES_LOROM;
    bool pal = false;
    std::unique_ptr<Snes> s = std::make_unique<Snes>();

    explicit TestMachine(SnesMapping mapping = SNES_LOROM, size_t romSize = 0x10000, size_t sramSize = 0);
    // The file offset of a LoROM/HiROM address in bank $00 ($8000-$FFFF).
    size_t romOffset(uint16_t addr) const;
    void setVector(uint16_t vector, uint16_t target);
    // Powers the machine on with the ROM and save RAM as they are now.
    void power();
    // Writes bytes at a CPU address without timing (WRAM, SRAM or the I/O registers).
    void poke(uint32_t addr, const std::vector<uint8_t>& bytes);
    uint8_t peek(uint32_t addr) const { return snes_peek(s.get(), addr); }
    // Runs exactly one instruction (or one interrupt entry) with no events; returns master cycles.
    int step();
    // Register accesses as the CPU makes them, without timing.
    uint8_t readIo(uint16_t addr);
    void writeIo(uint16_t addr, uint8_t value);
    // A register write that takes no time, for setting up before the line's first events.
    void setIo(uint16_t addr, uint8_t value);
    // Writes $420B and runs the transfer as the CPU does after its next opcode fetch, when the
    // instruction's next cycle is an 8-cycle fetch.
    void startDma(uint8_t channels);
};

// "A9 34 12" as bytes.
std::vector<uint8_t> hexBytes(const std::string& text);
