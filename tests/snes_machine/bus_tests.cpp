// The memory maps as the judge builds them, their mirrors, save RAM and the WRAM port.
#include "machine.h"

#include <gtest/gtest.h>

namespace {

// Every 32 KiB of ROM carries its index at the start of each of its 8 KiB pages.
void markRom(TestMachine& m) {
    for (size_t offset = 0; offset < m.rom.size(); offset += 0x2000)
        m.rom[offset] = (uint8_t)(offset >> 15);
}

struct MapCase {
    SnesMapping mapping;
    size_t romSize;
    uint32_t addr;
    int romBank; // -1: not ROM (open bus)
};

class Map : public testing::TestWithParam<MapCase> {};

TEST_P(Map, RomOffsets) {
    const MapCase& c = GetParam();
    TestMachine m(c.mapping, c.romSize);
    markRom(m);
    m.power();
    m.s->mdr = 0xEE;
    EXPECT_EQ(m.peek(c.addr), c.romBank < 0 ? 0xEE : c.romBank) << std::hex << c.addr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Map,
    testing::Values(MapCase{SNES_LOROM, 0x20000, 0x008000, 0}, MapCase{SNES_LOROM, 0x20000, 0x808000, 0},
                    MapCase{SNES_LOROM, 0x20000, 0x01A000, 1}, MapCase{SNES_LOROM, 0x20000, 0x03E000, 3},
                    MapCase{SNES_LOROM, 0x20000, 0x408000, 0}, MapCase{SNES_LOROM, 0x20000, 0x400000, -1},
                    MapCase{SNES_LOROM, 0x20000, 0x048000, 0},
                    // 96 KiB: the third 32 KiB repeats in the fourth.
                    MapCase{SNES_LOROM, 0x18000, 0x038000, 2}, MapCase{SNES_HIROM, 0x40000, 0xC00000, 0},
                    MapCase{SNES_HIROM, 0x40000, 0x008000, 1}, MapCase{SNES_HIROM, 0x40000, 0x408000, 1},
                    MapCase{SNES_HIROM, 0x40000, 0xC30000, 6}, MapCase{SNES_HIROM, 0x40000, 0x006000, -1},
                    MapCase{SNES_EXHIROM, 0x600000, 0xC00000, 0},
                    MapCase{SNES_EXHIROM, 0x600000, 0x400000, 0x80},
                    MapCase{SNES_EXHIROM, 0x600000, 0x008000, 0x81},
                    MapCase{SNES_EXHIROM, 0x600000, 0x808000, 1},
                    MapCase{SNES_EXHIROM, 0x600000, 0x7D0000, 0xBA}));

TEST(Memory, WorkRamAndItsLowMirror) {
    TestMachine m;
    m.power();
    m.poke(0x7E0123, {0x5A});
    m.poke(0x7F0123, {0xA5});
    EXPECT_EQ(m.peek(0x000123), 0x5A);
    EXPECT_EQ(m.peek(0xBF0123), 0x5A);
    EXPECT_EQ(m.s->wram[0x10123], 0xA5);
    m.poke(0x801FFF, {0x77});
    EXPECT_EQ(m.s->wram[0x1FFF], 0x77);
    m.s->mdr = 0xEE;
    EXPECT_EQ(m.peek(0x402000), 0xEE); // not WRAM outside banks $00-$3F, $80-$BF
}

struct SramCase {
    SnesMapping mapping;
    size_t romSize, sramSize;
    uint32_t write, read; // an address written, and a mirror that reads it back
    uint32_t offset;      // where the byte lands in save RAM
};

class SaveRam : public testing::TestWithParam<SramCase> {};

TEST_P(SaveRam, MirrorsAndOffsets) {
    const SramCase& c = GetParam();
    TestMachine m(c.mapping, c.romSize, c.sramSize);
    m.power();
    m.poke(c.write, {0x3C});
    EXPECT_EQ(m.sram[c.offset], 0x3C);
    EXPECT_EQ(m.peek(c.read), 0x3C) << std::hex << c.read;
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveRam,
                         testing::Values(
                             // LoROM up to 2 MiB: all of banks $70-$7D and $F0-$FF.
                             SramCase{SNES_LOROM, 0x20000, 0x2000, 0x700005, 0xF08005, 5},
                             SramCase{SNES_LOROM, 0x20000, 0x2000, 0x711234, 0x701234, 0x1234},
                             // Save RAM smaller than a page goes through the slow path.
                             SramCase{SNES_LOROM, 0x20000, 0x800, 0x700801, 0x7D0001, 1},
                             // LoROM above 2 MiB: only $0000-$7FFF, and the upper halves are ROM.
                             SramCase{SNES_LOROM, 0x400000, 0x8000, 0x717FFF, 0xF17FFF, 0x7FFF},
                             SramCase{SNES_HIROM, 0x40000, 0x8000, 0x316000, 0xB16000, 0x2000},
                             SramCase{SNES_HIROM, 0x40000, 0x2000, 0x107FFF, 0x3F7FFF, 0x1FFF},
                             SramCase{SNES_EXHIROM, 0x600000, 0x2000, 0xA06001, 0x206001, 1},
                             SramCase{SNES_EXHIROM, 0x600000, 0x2000, 0x700002, 0x206002, 2}));

TEST(Memory, LoRomAbove2MiBKeepsRomInTheUpperHalves) {
    TestMachine m(SNES_LOROM, 0x400000, 0x2000);
    markRom(m);
    m.power();
    EXPECT_EQ(m.peek(0x708000), 0x70);
}

TEST(Memory, NoSaveRamDropsWritesAndReadsOpenBus) {
    TestMachine m(SNES_HIROM, 0x40000, 0);
    m.power();
    m.poke(0x306000, {0x11});
    m.s->mdr = 0xEE;
    EXPECT_EQ(m.peek(0x306000), 0xEE);
}

TEST(Memory, WramPort) {
    TestMachine m;
    m.power();
    m.writeIo(0x2181, 0xFF);
    m.writeIo(0x2182, 0xFF);
    m.writeIo(0x2183, 0x01);
    m.writeIo(0x2180, 0x12);
    m.writeIo(0x2180, 0x34); // wraps to $7E:0000
    EXPECT_EQ(m.s->wram[0x1FFFF], 0x12);
    EXPECT_EQ(m.s->wram[0], 0x34);
    m.writeIo(0x2181, 0xFF);
    m.writeIo(0x2182, 0xFF);
    m.writeIo(0x2183, 0x01);
    EXPECT_EQ(m.readIo(0x2180), 0x12);
    EXPECT_EQ(m.readIo(0x2180), 0x34);
    EXPECT_EQ(m.s->wramAddress, 1u);
}

TEST(Memory, ReadsOfWriteOnlyAndUnusedRegistersGiveOpenBus) {
    TestMachine m;
    m.power();
    m.s->mdr = 0x42;
    EXPECT_EQ(m.readIo(0x2000), 0x42);
    EXPECT_EQ(m.readIo(0x4200), 0x42);
    EXPECT_EQ(m.readIo(0x5000), 0x42);
}

} // namespace
