// DMA in every transfer mode and direction, and HDMA tables, run at each line.
#include "machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void setChannel(TestMachine& m, unsigned ch, uint8_t control, uint8_t bAddress, uint32_t aAddress,
                uint16_t count) {
    // Each channel has its own block of 16 registers, so channel 5 starts at $4350. The address
    // goes in as low, high and bank, the count as low and high. ch has to stay within 0 to 7.
    uint16_t base = (uint16_t)(0x4300 | ch << 4);
    m.setIo(base, control);
    m.setIo(base + 1, bAddress);
    m.setIo(base + 2, (uint8_t)aAddress);
    m.setIo(base + 3, (uint8_t)(aAddress >> 8));
    m.setIo(base + 4, (uint8_t)(aAddress >> 16));
    m.setIo(base + 5, (uint8_t)count);
    m.setIo(base + 6, (uint8_t)(count >> 8));
}

// The eight bytes cover two rounds of the longest pattern, four bytes, so a mode that fails to
// start over shows up.
struct ModeCase {
    uint8_t mode;
    std::vector<uint8_t> bytes; // eight bytes read from $2140-$2143 (holding 11 22 33 44)
};

class DmaMode : public testing::TestWithParam<ModeCase> {};

// B to A from the APU ports shows which B addresses each mode visits.
TEST_P(DmaMode, BAddressPattern) {
    const ModeCase& c = GetParam();
    TestMachine m;
    m.power();
    // Each port holds a different value, so the bytes that arrive in WRAM name the ports they came
    // from.
    for (unsigned i = 0; i < 4; i++)
        m.s->apuOut[i] = (uint8_t)(0x11 * (i + 1));
    m.s->apuState = SNES_APU_RUNNING;
    // Bit 7 of the control byte turns the transfer round, from B to A, and the low three bits are
    // the mode. B address $40 stands for $2140. The start mask $08 below is bit 3, for channel 3.
    setChannel(m, 3, 0x80 | c.mode, 0x40, 0x7E2000, 8);
    m.startDma(0x08);
    EXPECT_EQ(std::vector<uint8_t>(m.s->wram + 0x2000, m.s->wram + 0x2008), c.bytes);
    EXPECT_EQ(m.s->dma[3].count, 0);
    EXPECT_EQ(m.s->dma[3].aAddress, 0x2008);
}

// Modes 2 and 6 look like mode 0 here, 5 like 1, and 7 like 3, because only the order of the B
// addresses shows in the result.
INSTANTIATE_TEST_SUITE_P(Modes, DmaMode,
                         testing::Values(ModeCase{0, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
                                         ModeCase{1, {0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0x11, 0x22}},
                                         ModeCase{2, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
                                         ModeCase{3, {0x11, 0x11, 0x22, 0x22, 0x11, 0x11, 0x22, 0x22}},
                                         ModeCase{4, {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}},
                                         ModeCase{5, {0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0x11, 0x22}},
                                         ModeCase{6, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
                                         ModeCase{7, {0x11, 0x11, 0x22, 0x22, 0x11, 0x11, 0x22, 0x22}}));

// A to B from ROM into the WRAM port: the A address steps up, down or not at all.
TEST(Dma, AddressStep) {
    // In the control byte, $10 steps the A address down and $08 holds it still. The start,
    // $80:8108, is ROM offset $108 in the middle of the marked bytes, so both directions meet
    // known values.
    for (uint8_t control : {0x00, 0x10, 0x08}) {
        TestMachine m;
        for (unsigned i = 0; i < 16; i++)
            m.rom[0x100 + i] = (uint8_t)i;
        m.power();
        m.writeIo(0x2181, 0x00);
        m.writeIo(0x2182, 0x30);
        m.writeIo(0x2183, 0x00);
        setChannel(m, 0, control, 0x80, 0x808108, 4);
        m.startDma(0x01);
        std::vector<uint8_t> expected = control == 0x00   ? std::vector<uint8_t>{8, 9, 10, 11}
                                        : control == 0x10 ? std::vector<uint8_t>{8, 7, 6, 5}
                                                          : std::vector<uint8_t>{8, 8, 8, 8};
        EXPECT_EQ(std::vector<uint8_t>(m.s->wram + 0x3000, m.s->wram + 0x3004), expected) << +control;
    }
}

TEST(Dma, VramWordsAndTheTimeCharged) {
    TestMachine m;
    m.power();
    for (unsigned i = 0; i < 8; i++)
        m.s->wram[0x100 + i] = (uint8_t)(0xA0 + i);
    // Forced blank comes first, because VRAM does not take writes while the picture is being
    // drawn.
    m.writeIo(0x2100, 0x80);
    // $80 moves the VRAM address on after the high byte, one word at a time. Word address $1000 is
    // byte $2000, and eight bytes are four words, so the address ends at $1004.
    m.writeIo(0x2115, 0x80);
    m.writeIo(0x2116, 0x00);
    m.writeIo(0x2117, 0x10);
    setChannel(m, 1, 0x01, 0x18, 0x000100, 8);
    setChannel(m, 2, 0x01, 0x18, 0x000100, 0); // a count of 0 would move 64 KiB: not started
    int32_t before = m.s->clock;
    uint32_t start = snes_now(m.s.get()) + 6;
    m.startDma(0x02);
    for (unsigned i = 0; i < 8; i++)
        EXPECT_EQ(m.s->vram[0x2000 + i], 0xA0 + i);
    EXPECT_EQ(m.s->ppu.vramAddress, 0x1004);
    // 6 for the write; then a tick of the DMA clock (at 2 mod 8), 10, 8 for the channel and 8 a
    // byte; then the rest of the CPU's 8-cycle fetch it interrupted.
    int32_t spent = (int32_t)((SNES_DMA_CLOCK_PHASE - start) & 7) + 10 + 8 + 8 * 8;
    // The last term is 1 to 8, never 0. If the wait for the tick is 6, spent is 88 and a full 8 is
    // added; if it is 0, spent is 82 and 6 is added.
    EXPECT_EQ(m.s->clock - before, 6 + spent + 8 - spent % 8);
}

// HDMA writes $2126 (a plain register); the line hook records it after each line's HDMA.
struct HdmaRun {
    std::vector<uint8_t> values;
};

void recordLine(Snes* s, unsigned line, void* ctx) {
    auto* run = static_cast<HdmaRun*>(ctx);
    // Taking a line only when it equals the count so far makes the index the line number, starting
    // at 0, and ignores a line reported again in a later frame.
    if (line == run->values.size()) run->values.push_back(s->ppu.wh[0]);
}

std::vector<uint8_t> runHdma(uint8_t control, const std::vector<uint8_t>& table,
                             const std::vector<uint8_t>& data = {}) {
    TestMachine m;
    // The CPU stops at its first instruction, so the program cannot disturb the register being
    // watched.
    m.rom[0] = 0xDB; // STP
    m.setVector(0xFFFC, 0x8000);
    m.power();
    m.poke(0x7E4000, table);
    m.poke(0x7E5000, data);
    HdmaRun run;
    m.s->lineHook = recordLine;
    m.s->lineHookCtx = &run;
    setChannel(m, 5, control, 0x26, 0x7E4000, 0);
    // This is the bank of the indirect data, which setChannel does not write; direct tables do not
    // use it.
    m.setIo(0x4357, 0x7E);
    m.setIo(0x420C, 0x20);
    snes_run_frame(m.s.get());
    // Only the first six lines are compared. A shorter run is padded with zeros, which none of the
    // expected lists contain.
    run.values.resize(6);
    return run.values;
}

// $02 writes $AA once and holds it for two lines, $03 does the same with $BB for three, and the
// zero ends the table, so the sixth line still shows $BB.
TEST(Hdma, DirectTableWithLineCounts) {
    EXPECT_EQ(runHdma(0x00, {0x02, 0xAA, 0x03, 0xBB, 0x00}),
              (std::vector<uint8_t>{0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB}));
}

// Bit 7 of $83 asks for a new byte on each of its three lines.
TEST(Hdma, RepeatWritesEveryLine) {
    EXPECT_EQ(runHdma(0x00, {0x83, 0x11, 0x22, 0x33, 0x01, 0x44, 0x00}),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x44, 0x44}));
}

// The table holds pointers in place of data: $5000 gives $61 and $62 for two lines, then $5010
// gives the $71 at index 16.
TEST(Hdma, IndirectTable) {
    EXPECT_EQ(runHdma(0x40, {0x82, 0x00, 0x50, 0x01, 0x10, 0x50, 0x00},
                      {0x61, 0x62, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x71}),
              (std::vector<uint8_t>{0x61, 0x62, 0x71, 0x71, 0x71, 0x71}));
}

TEST(Hdma, EndsForTheFrameAtAZeroCount) {
    TestMachine m;
    m.rom[0] = 0xDB;
    m.setVector(0xFFFC, 0x8000);
    m.power();
    m.poke(0x7E4000, {0x01, 0xAA, 0x00, 0xBB});
    setChannel(m, 0, 0x00, 0x26, 0x7E4000, 0);
    m.setIo(0x420C, 0x01);
    snes_run_frame(m.s.get());
    EXPECT_EQ(m.s->ppu.wh[0], 0xAA);
    EXPECT_FALSE(m.s->dma[0].hdmaActive);
    // The count at $4000, its data at $4001 and the zero at $4002 have been read, so the address
    // rests on $BB, which is never written.
    EXPECT_EQ(m.s->dma[0].tableAddress, 0x4003);
}

} // namespace
